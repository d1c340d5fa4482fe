/*
 * Gives a test its own QTemporaryDir, which is deleted with the object, plus helpers that build
 * paths in it and write or read whole files.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A fresh folder per test, removed afterwards.
class TempFolder
{
public:
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // An unopenable file reads as empty, the same as an empty file. Write likewise does nothing
    // when the file cannot be opened.
    QByteArray Read(const QString &name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};
