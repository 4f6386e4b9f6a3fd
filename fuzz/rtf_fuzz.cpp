// libFuzzer target: the help window's RTF reader, and a layout of what it built.
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>

#include "rtf/rtf_reader.h"

// fontconfig keeps what it loads for each new font name until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  // Font lookup fills fontconfig's caches once; done here so it is not
  // mistaken for a leak of the first input.
  QTextDocument warmUp(QStringLiteral("x"));
  warmUp.documentLayout()->documentSize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTextDocument document;
  vorlux::rtf::read(
      QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), document);
  document.setTextWidth(740);
  document.documentLayout()->documentSize();
  return 0;
}
