#pragma once
// The server field of a design table: an editable combo box whose accessible name is
// the caption it is given, not the text typed in it (see Accessible.h).

#include <QComboBox>

class TComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TComboBox(QWidget *parent);
};
