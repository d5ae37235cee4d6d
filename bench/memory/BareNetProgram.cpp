// The least a host does on Qt Core and Qt Network: listens on a TCP port (the one given, or one
// the system picks), prints "listening on port N", takes every connection and decodes what it
// reads from Windows-1252 with Qt's converter. bench/table holds the dedicated host's and the
// computer player's resident memory against this program's.

#include <QCoreApplication>
#include <QHostAddress>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const quint16 port = argc > 1 ? static_cast<quint16>(QByteArray(argv[1]).toUInt()) : 0;
    QTcpServer server;
    if (!server.listen(QHostAddress::AnyIPv4, port)) {
        std::fprintf(stderr, "bare_net_program: cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    qsizetype decoded = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &decoded] {
                QStringDecoder decoder("windows-1252");
                decoded += QString(decoder.decode(socket->readAll())).size();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // The converter is loaded before the first player comes, as the host's is.
    QStringDecoder decoder("windows-1252");
    decoded += QString(decoder.decode(QByteArray("Gr\xfc\xdf Gott"))).size();
    std::printf("listening on port %u\n", static_cast<unsigned>(server.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
