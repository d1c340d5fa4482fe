/*
 * Maps Boost.Asio error codes to Winsock numbers and Winsock numbers to text, so a status reads
 * the same as on Windows. WinsockCodeFromError sorts by category: end of stream and resolver
 * errors have fixed codes, and system and generic errors go through ErrnoTable. WinsockStatusText
 * then looks the number up in StatusTable.
 */
#include "whois/WinsockStatus.h"

#include "whois/AsioInclude.h"

#include <cerrno>

namespace {

// One Winsock number and the text shown for it.
struct TStatusRow
{
    int Code;
    const char *Text;
};

constexpr TStatusRow StatusTable[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on nonsocket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name is too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory is not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network subsystem is unusable"},
    {10092, "Winsock DLL cannot support this application"},
    {10093, "Winsock not initialized"},
    {10101, "Disconnect"},
    {11001, "Host not found"},
    {11002, "Non authoritative - host not found"},
    {11003, "Non recoverable error"},
    {11004, "Valid name, no data record of requested type"},
};

// One errno value and the Winsock number that stands for the same condition.
struct TErrnoRow
{
    int Errno;
    int Code;
};

// Winsock took its numbers from BSD errno; Linux numbers the same conditions otherwise.
constexpr TErrnoRow ErrnoTable[] = {
    {EINTR, 10004},           {EBADF, 10009},           {EACCES, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},          {EMFILE, 10024},
    {EWOULDBLOCK, 10035},     {EAGAIN, 10035},          {EINPROGRESS, 10036},
    {EALREADY, 10037},        {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},        {ENETUNREACH, 10051},
    {ENETRESET, 10052},       {ECONNABORTED, 10053},    {ECONNRESET, 10054},
    {EPIPE, 10054},           {ENOBUFS, 10055},         {ENOMEM, 10055},
    {EISCONN, 10056},         {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},
    {ELOOP, 10062},           {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},       {EUSERS, 10068},
    {EDQUOT, 10069},          {ESTALE, 10070},          {EREMOTE, 10071},
};

// Linear search, first match wins. Several errno values share a code: EPIPE reads as a reset
// (10054) and ENOMEM as no buffer space (10055). For example, ECONNREFUSED gives 10061.
int CodeFromErrno(int value)
{
    for (const TErrnoRow &row : ErrnoTable)
        if (row.Errno == value)
            return row.Code;
    // An errno absent from the table passes through unchanged, and WinsockStatusText then reports
    // it as "Other Winsock error (n)".
    return value;
}

} // namespace

QString WinsockStatusText(int code)
{
    // Zero, the status of a clean exchange, has no text.
    if (code == 0)
        return QString();
    for (const TStatusRow &row : StatusTable)
        if (row.Code == code)
            return QString::fromLatin1(row.Text);
    // Any number not in the table, including raw values passed through from other categories, gets
    // a generic line that still shows the number.
    return QStringLiteral("Other Winsock error (%1)").arg(code);
}

int WinsockCodeFromError(const boost::system::error_code &error)
{
    namespace aerror = boost::asio::error;
    if (!error)
        return 0;
    // When the peer closes the connection, this reports 10054, the same code as a reset, so RunTCP
    // ends a fully received answer with this status too.
    if (error == aerror::eof)
        return 10054;
    const boost::system::error_category &category = error.category();
    if (category == aerror::get_netdb_category()) {
        switch (error.value()) {
        case aerror::host_not_found: return 11001;
        case aerror::host_not_found_try_again: return 11002;
        case aerror::no_recovery: return 11003;
        case aerror::no_data: return 11004;
        // Other netdb values pass through as they are.
        default: return error.value();
        }
    }
    if (category == aerror::get_addrinfo_category()) {
        // What Windows answers for an unknown service (a port that is no number).
        if (error == aerror::service_not_found)
            return 10109;
        // Any other failure in the addrinfo category shows as 10044.
        return 10044;
    }
    // timed_out from TimedSocket lies in the system category as ETIMEDOUT, so it becomes 10060,
    // "Connection timed out".
    if (category == boost::system::system_category() || category == boost::system::generic_category())
        return CodeFromErrno(error.value());
    // Errors of any other category keep their raw value.
    return error.value();
}
