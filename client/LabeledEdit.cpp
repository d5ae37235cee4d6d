#include "client/LabeledEdit.h"

#include <QLabel>

namespace krachberg {

namespace {

constexpr int LabelSpacing = 3;

} // namespace

TLabeledEdit::TLabeledEdit(const QString& caption, QWidget* parent)
    : QLineEdit(parent), m_label(new QLabel(caption, parent))
{
    m_label->adjustSize();
    placeLabel();
}

void TLabeledEdit::setVisible(bool visible)
{
    QLineEdit::setVisible(visible);
    // A hidden edit gets its move event only when shown, so the label is placed here as well.
    placeLabel();
    m_label->setVisible(visible);
}

void TLabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    placeLabel();
}

void TLabeledEdit::placeLabel()
{
    m_label->move(x(), y() - m_label->height() - LabelSpacing);
}

} // namespace krachberg
