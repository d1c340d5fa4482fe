/*
 * Loads the HTTPS module with dlopen at the first RunRdapExchange and runs each request through
 * its entry point. The loaded result, failure included, is kept in a function-local static, so
 * SetHttpsModuleFile only takes effect before that first call. Without an override, the module is
 * looked for in ../lib/nameprobe/ beside the executable's folder, then in that folder.
 */
#include "rdap/HttpsModule.h"

#include "core/ProgramFolders.h"
#include "rdap/RdapExchange.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

QString &ModuleFileOverride()
{
    static QString file;
    return file;
}

struct TLoadedModule
{
    THttpsModuleEntry Entry = nullptr;
    QString Error;
};

TLoadedModule LoadModule()
{
    QStringList candidates;
    if (!ModuleFileOverride().isEmpty()) {
        candidates << ModuleFileOverride();
    } else {
        const QDir programFolder(ExecutableFolder());
        const QString name = QString::fromLatin1(HttpsModuleName);
        candidates << programFolder.filePath(u"../lib/nameprobe/"_s + name) << programFolder.filePath(name);
    }
    TLoadedModule loaded;
    // A missing file moves on to the next candidate and keeps only the last reason; a file that
    // exists but fails in dlopen or dlsym ends the search.
    for (const QString &file : candidates) {
        if (!QFile::exists(file)) {
            loaded.Error = u"cannot find "_s + file;
            continue;
        }
        // Never unloaded: a worker may still be inside it while the process ends.
        void *handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loaded.Error = QString::fromLocal8Bit(::dlerror());
            return loaded;
        }
        loaded.Entry = reinterpret_cast<THttpsModuleEntry>(::dlsym(handle, HttpsModuleEntry));
        if (!loaded.Entry)
            loaded.Error = QString::fromLocal8Bit(::dlerror());
        return loaded;
    }
    return loaded;
}

} // namespace

void SetHttpsModuleFile(const QString &file)
{
    ModuleFileOverride() = file;
}

TRdapOutcome RunRdapExchange(const TRdapRequest &request)
{
    // Loaded once, by whichever worker gets here first.
    static const TLoadedModule module = LoadModule();
    TRdapOutcome outcome;
    if (!module.Entry) {
        outcome.URL = request.URL;
        outcome.Failure = u"HTTPS is not available ("_s + module.Error + u')';
        return outcome;
    }
    module.Entry(&request, &outcome);
    return outcome;
}
