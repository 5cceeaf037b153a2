#pragma once
// A command button of a design table. Return and Enter press it as Space does, so the
// keyboard alone can run every command.

#include <QPushButton>

class TButton : public QPushButton
{
    Q_OBJECT
public:
    TButton(const QString &caption, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
