/*
 * Declares the QMessageBox implementation of the MessageBoxes seam.
 */
#pragma once

#include "MessageBoxes.h"

// Window-modal QMessageBox alerts.
class DesktopMessageBoxes : public MessageBoxes
{
public:
    int ask(QWidget *parent, const Message &message) override;
};
