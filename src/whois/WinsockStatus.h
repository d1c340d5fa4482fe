#pragma once

#include <QString>

#include <boost/system/error_code.hpp>

// Socket statuses are reported with the Windows Sockets error numbers and their
// customary English descriptions, whatever the platform numbers them.

// 0 gives empty text; a code outside the table "Other Winsock error (N)".
QString WinsockStatusText(int code);

// The Winsock number of a socket, resolver or Asio error. An orderly close by the peer
// counts as a reset (10054): that is how a WHOIS answer ends. Errors without a Winsock
// counterpart keep their own value.
int WinsockCodeFromError(const boost::system::error_code &error);
