#pragma once
#include <QString>
#include <QStringLiteral>

// The program's fixed Czech texts of the optimisation round and the resize prompts, exactly as the
// user sees them (leading and trailing blanks are part of the texts).
namespace vorlux::texts {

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

inline QString promptByWidth() {
  return QStringLiteral("Zadejte nový rozměr vodorovně - svisle se přizpůsobí - od 3 do 8000");
}
inline QString promptByHeight() {
  return QStringLiteral("Zadejte nový rozměr svisle - vodorovně se přizpůsobí - od 3 do 8000");
}
inline QString promptWidth() {
  return QStringLiteral("Zadejte nový rozměr vodorovně - od 3 do 8000");
}
inline QString promptHeight() {
  return QStringLiteral("Zadejte nový rozměr svisle - od 3 do 8000");
}

}  // namespace vorlux::texts
