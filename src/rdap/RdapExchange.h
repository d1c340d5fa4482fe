#pragma once

#include "rdap/RdapRecords.h"

// One RDAP exchange on the calling thread: a GET of request.URL over HTTPS (TLS 1.2 or
// later, SNI, the certificate checked against the system's store and request.CaFile
// and against the host name), redirects followed within request.Limits. Every failure
// comes back in the outcome's Failure. Runs in the HTTPS module, loaded at the first call;
// without it the outcome's Failure says so.
TRdapOutcome RunRdapExchange(const TRdapRequest &request);
