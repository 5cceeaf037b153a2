#include "ComboBox.h"

TComboBox::TComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // Typed text is the query's host, never a new list entry.
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::StrongFocus);
}
