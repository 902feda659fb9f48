/*
 * Answers the root interface with fixed names and passes raising the window on to the service.
 */
#include "mprisrootadaptor.h"

#include "mprisservice.h"

using namespace Qt::StringLiterals;

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
}

bool MprisRootAdaptor::canRaise() const
{
    return m_service->canRaise();
}

QString MprisRootAdaptor::identity() const
{
    return u"Velloria"_s;
}

QString MprisRootAdaptor::desktopEntry() const
{
    return u"velloria"_s;
}

void MprisRootAdaptor::Raise()
{
    m_service->raise();
}

// Does nothing, in keeping with canQuit, which reports false.
void MprisRootAdaptor::Quit()
{
}
