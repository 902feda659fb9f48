/*
 * Hands each help link to a shared opener and keeps no state.
 */
#include "helppagemodel.h"

#include "ui/shell/linkopener.h"
#include "ui/shell/menubarstate.h"

void HelpPageModel::openOperationGuide() const
{
    openExternalLink(operationGuideAddress());
}

void HelpPageModel::openFaq() const
{
    openFaqPage();
}
