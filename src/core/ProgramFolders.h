#pragma once

#include <QString>

// Where the program finds its data. Two layouts: portable, where settings and data
// files sit beside the program, and installed, with the program in PREFIX/bin, the
// data it ships in PREFIX/share/nameprobe and the user's own files in the user's
// configuration folder.
struct TProgramFolders
{
    bool Installed = false;
    // Holds the data files the program ships: read, never written.
    QString Shipped;
    // The working folder: settings.xml, zones.xml, zones.xml.old and saved logs.
    QString Work;
};

// The folder of the running executable, symbolic links resolved; empty when unknown.
QString ExecutableFolder();

// $XDG_CONFIG_HOME/nameprobe (~/.config/nameprobe by default), without a trailing
// separator. Lower case whatever the application's name, since the installation
// identifier lives there too and both must name the same folder.
QString UserConfigFolder();

// Installed exactly when ../share/nameprobe/ is a folder beside the program's folder.
TProgramFolders FindProgramFolders(const QString &programFolder, const QString &userFolder);

// The layout of this run.
TProgramFolders CurrentProgramFolders();

// Installed: creates the working folder and copies the shipped files the program may
// change (zones.xml, rdap.json) into it when absent, so that a user's copy is never
// overwritten. Portable: nothing to do. False when the folder cannot be made or a
// copy fails; the program then goes on as it would with the files missing.
bool PrepareWorkFolder(const TProgramFolders &folders);

// The file to read for a data file: the one in the working folder when it exists,
// else the shipped one.
QString DataFileToRead(const TProgramFolders &folders, const QString &name);
