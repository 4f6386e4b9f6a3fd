#include "ufrm.h"
#include <QPushButton>
UFrm::UFrm(QWidget* parent) : QDialog(parent) { Command1 = new QPushButton("OK", this); }
void UFrm::Command1_Click() { hide(); }
void UFrm::paintEvent(QPaintEvent*) {}
