#pragma once

#include "whois/TCPThread.h"

#include <QByteArrayView>
#include <QString>

// Escapes controls, space, every byte from 0x7F up and the 23 bytes
// " # % & + / : ; < = > ? @ [ \ ] ^ _ ` { | } ~ as %XX (upper-case hex).
QString PercentEncode(QByteArrayView bytes);

// key=value& for each pair in order, both encoded from UTF-8; the last pair keeps its
// "&" too, which the web service expects.
QString EncodeFormPairs(const THTTPData &pairs);
