#pragma once

#include "toolkit/ServerSocket.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// The fuzz targets' stand-in for the host's sockets: TServerSocket and TServerConnection as
// toolkit/ServerSocket.h declares them, without any network. Built in place of
// toolkit/ServerSocket.cpp, so the host runs its real code on connections that are only
// numbers.
//
// A connection is open from the first time connection() names a number above every number
// named before, until the host closes it; a closed number stays closed. Every Send on an open
// connection goes to the sink, one call per message.
namespace krachberg::fuzz {

using TSendSink = std::function<void(TConnectionId id, QByteArrayView message)>;
void setSendSink(TSendSink sink);

// Every connection the server has open.
QList<TConnectionId> openConnections(const TServerSocket& server);

} // namespace krachberg::fuzz
