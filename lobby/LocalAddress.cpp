#include "lobby/LocalAddress.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QObject>
#include <QPointer>

namespace krachberg {

namespace {

bool isIPv4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

// The name that a reverse lookup of address found, or empty: without a name the resolver gives
// back the address itself.
QString reverseName(const QHostInfo& info, const QHostAddress& address)
{
    if (info.error() != QHostInfo::NoError || info.hostName() == address.toString())
        return {};
    return info.hostName();
}

} // namespace

QString chooseLocalIP(const QList<QHostAddress>& resolved, const QList<QHostAddress>& interfaces)
{
    QString result;
    bool onlyLoopback = true;
    for (const QHostAddress& address : resolved) {
        if (!isIPv4(address))
            continue;
        result = address.toString();
        onlyLoopback = onlyLoopback && address.isLoopback();
    }
    if (result.isEmpty() || !onlyLoopback)
        return result;
    const QString other = firstInterfaceIP(interfaces);
    return other.isEmpty() ? result : other;
}

QString firstInterfaceIP(const QList<QHostAddress>& interfaces)
{
    for (const QHostAddress& address : interfaces) {
        if (isIPv4(address) && !address.isLoopback())
            return address.toString();
    }
    return {};
}

QString GetLocalIP()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    return chooseLocalIP(info.addresses(), QNetworkInterface::allAddresses());
}

QString HostNameOf(const QString& ip)
{
    const QHostAddress address(ip);
    if (!isIPv4(address))
        return {};
    // A literal address makes the resolver look up its name; without one it gives back the
    // address itself.
    return reverseName(QHostInfo::fromName(address.toString()), address);
}

namespace {

// The two lookups of fillLocalAddress, one after the other. It is a child of the address
// field, so it goes with the lobby; answers still on their way then go nowhere. The answers
// come to slots named by their signature: Qt keeps the answer of a lookup made with a functor
// for good when the program ends before it was delivered.
class TLocalAddressLookup : public QObject {
    Q_OBJECT

public:
    TLocalAddressLookup(QLineEdit* address, QLineEdit* nickName, std::function<void()> done)
        : QObject(address),
          m_address(address),
          m_nickName(nickName),
          m_done(std::move(done)),
          m_interfaces(QNetworkInterface::allAddresses()),
          m_firstIP(firstInterfaceIP(m_interfaces)),
          m_localName(QHostInfo::localHostName())
    {
        address->setText(m_firstIP);
        nickName->setText(m_localName);
        QHostInfo::lookupHost(m_localName, this, SLOT(forwardAnswered(QHostInfo)));
    }

private slots:
    void forwardAnswered(const QHostInfo& forward)
    {
        const QString ip = chooseLocalIP(forward.addresses(), m_interfaces);
        if (m_address->text() == m_firstIP)
            m_address->setText(ip);
        m_chosen = QHostAddress(ip);
        if (!isIPv4(m_chosen) || m_nickName.isNull()) {
            finish();
            return;
        }
        // A literal address makes the resolver look up its name.
        QHostInfo::lookupHost(m_chosen.toString(), this, SLOT(reverseAnswered(QHostInfo)));
    }

    void reverseAnswered(const QHostInfo& reverse)
    {
        const QString name = reverseName(reverse, m_chosen);
        if (!name.isEmpty() && !m_nickName.isNull() && m_nickName->text() == m_localName)
            m_nickName->setText(name);
        finish();
    }

private:
    void finish()
    {
        if (m_done)
            m_done();
    }

    QLineEdit* m_address;
    QPointer<QLineEdit> m_nickName;
    std::function<void()> m_done;
    const QList<QHostAddress> m_interfaces;
    const QString m_firstIP;
    const QString m_localName;
    QHostAddress m_chosen;
};

} // namespace

void fillLocalAddress(QLineEdit* address, QLineEdit* nickName, std::function<void()> done)
{
    new TLocalAddressLookup(address, nickName, std::move(done));
}

} // namespace krachberg

#include "LocalAddress.moc"
