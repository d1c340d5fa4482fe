#pragma once

#include "TempFolder.h"

#include <QByteArray>
#include <QDir>
#include <QString>

// A configuration folder of its own (XDG_CONFIG_HOME, where the identifier store
// lives; not yet created) and a working folder (where zones.xml lives), both in a
// fresh temporary folder and put back afterwards.
class UpdateTestFolders
{
public:
    UpdateTestFolders()
        : m_previousConfig(qgetenv("XDG_CONFIG_HOME"))
        , m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        , m_previousFolder(QDir::currentPath())
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Folder.Path(QStringLiteral("config"))));
        QDir().mkdir(Folder.Path(QStringLiteral("work")));
        QDir::setCurrent(Folder.Path(QStringLiteral("work")));
    }

    ~UpdateTestFolders()
    {
        QDir::setCurrent(m_previousFolder);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_previousConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    UpdateTestFolders(const UpdateTestFolders &) = delete;
    UpdateTestFolders &operator=(const UpdateTestFolders &) = delete;

    // A file of the working folder.
    static QByteArray Read(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    TempFolder Folder;

private:
    QByteArray m_previousConfig;
    bool m_hadConfig;
    QString m_previousFolder;
};
