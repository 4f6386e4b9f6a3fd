#include "hfrm.h"
HFrm::HFrm(QWidget* parent) : QWidget(parent) {}
void HFrm::Command1_Click() { hide(); }
void HFrm::loadDocument(const QString&) {}
void HFrm::paintEvent(QPaintEvent*) {}
