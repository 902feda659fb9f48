/*
 * Gives the test process one temporary folder tree and redirects the XDG variables and the secret
 * store. The folder in g_dir is shared state: setUp creates it once, the path getters read it, an
 * exit handler deletes it.
 */
#include "testenvironment.h"

#include "core/secretvault.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
QTemporaryDir *g_dir = nullptr;

void removeAtExit()
{
    delete g_dir;
    g_dir = nullptr;
}
} // namespace

void TestEnvironment::setUp()
{
    // A second call does nothing, so a test may call this even after its main did.
    if (g_dir)
        return;
    g_dir = new QTemporaryDir(QDir::tempPath() + u"/velloria-test-XXXXXX"_s);
    std::atexit(removeAtExit);
    const QString base = g_dir->path();
    for (const char *name : {"data", "config", "cache", "runtime"})
        QDir().mkpath(base + u'/' + QString::fromLatin1(name));
    // XDG wants the runtime folder open to its owner alone.
    QFile::setPermissions(base + u"/runtime"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_DATA_HOME", (base + u"/data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + u"/config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", (base + u"/cache"_s).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (base + u"/runtime"_s).toUtf8());
    // Never the user's keychain: a test that wants the real one installs it.
    setSecretStore(std::make_unique<MemorySecretStore>());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString TestEnvironment::root()
{
    // Empty before setUp, which leaves dataHome with just "/data".
    return g_dir ? g_dir->path() : QString();
}

QString TestEnvironment::dataHome()
{
    return root() + u"/data"_s;
}

QString TestEnvironment::appDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
