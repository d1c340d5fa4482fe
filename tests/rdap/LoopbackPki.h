#pragma once

#include "TempFolder.h"
#include "TestPki.h"

// One authority for the whole run, its certificate in a temporary file, and a server
// identity for the loopback address under it.
struct LoopbackPki
{
    TestPki Pki;
    TempFolder Folder;
    QString CaFile;
    TestPki::Identity Loopback;

    LoopbackPki()
        : Loopback(Pki.Issue({"IP:127.0.0.1", "DNS:localhost"}))
    {
        Folder.Write("ca.pem", Pki.CaPem());
        CaFile = Folder.Path("ca.pem");
    }

    static const LoopbackPki &Shared()
    {
        static const LoopbackPki pki;
        return pki;
    }
};
