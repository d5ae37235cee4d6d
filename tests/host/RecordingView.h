#pragma once

#include "host/Host.h"

#include <QString>
#include <QStringList>

// Stands in for the lobby: remembers the list, the button and the log lines.
class TRecordingView : public krachberg::THostView {
public:
    void showClients(const QStringList& lines) override { Clients = lines; }
    void setNeueLandschaftEnabled(bool enabled) override { neueLandschaftEnabled = enabled; }
    void logEvent(const QString& line) override { log.append(line); }
    void setSlotFree(bool free) override { slotFree = free; }

    QStringList Clients;
    bool neueLandschaftEnabled = true;
    bool slotFree = false;
    QStringList log;
};
