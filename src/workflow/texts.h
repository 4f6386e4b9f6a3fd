#pragma once
#include <QString>
#include <QStringLiteral>

// The program's fixed Czech texts of the optimisation round, exactly as the
// user sees them (leading and trailing blanks are part of the texts).
namespace WorkflowText {

inline QString windowTitle() {
  return QStringLiteral("  Vorlux Shw.verze - Optimalizace JPG a vUZE      ");
}

inline QString loadFailed() { return QStringLiteral(" Došlo k chybě při nahrávání souboru !"); }
inline QString resampleFailed() { return QStringLiteral(" Došlo k chybě při úpravě souboru !"); }
inline QString compressionFailed() {
  return QStringLiteral(" Došlo k chybě při komprimaci souboru !");
}
inline QString saveFailed() { return QStringLiteral(" Došlo k chybě při ukládání souboru !"); }

inline QString openFilter() {
  return QStringLiteral(
      "Soubor  *.JPG|*.JPG|Soubor  *.BMP|*.BMP|Soubor  *.PIC|*.PIC|Soubor  *.TIF|*.TIF|"
      "Soubor  *.PCX|*.PCX|Soubor  *.TGA|*.TGA|Soubor  *.PNG|*.PNG|");
}
inline QString saveFilter() { return QStringLiteral("Soubor  *.JPG|*.JPG"); }
inline QString saveDefaultExtension() { return QStringLiteral("JPG"); }

// Save target handed to view 0 before every in-memory compression; never read.
inline QString bufferSaveName() { return QStringLiteral("c:\\x.JPG"); }

}  // namespace WorkflowText
