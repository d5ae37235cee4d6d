#pragma once

#include <QLineEdit>

class QLabel;

namespace krachberg {

// An edit with its caption label standing 3 pixels above it, in the same parent. The label
// follows the edit when it moves, and shows and hides with it.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT

public:
    TLabeledEdit(const QString& caption, QWidget* parent);

    QLabel* editLabel() const { return m_label; }
    void setVisible(bool visible) override;

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void placeLabel();

    QLabel* m_label;
};

} // namespace krachberg
