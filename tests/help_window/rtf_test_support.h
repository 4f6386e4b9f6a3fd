/*
 * Parses the RTF in the constructor, so a test builds one object and then asks it about the read
 * result, the plain text, the paragraphs or the formatting around a piece of text. The format
 * lookups scan from the start of the document, return the first match, and give nullopt when the
 * text is not found.
 */
#pragma once
#include <QByteArray>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <optional>

#include "rtf/rtf_reader.h"

// Reads RTF source into a fresh document and looks at what came out.
struct ReadDocument {
  QTextDocument document;
  Rtf::ReadResult result;

  explicit ReadDocument(const QByteArray& rtf) { result = Rtf::read(rtf, document); }

  QStringList paragraphs() const {
    QStringList list;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) list << b.text();
    return list;
  }
  QString text() const { return document.toPlainText(); }

  // The character format of the fragment that holds `needle`.
  std::optional<QTextCharFormat> formatOf(const QString& needle) const {
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
      // Qt splits a block into fragments where the character format changes, so `needle` must lie
      // within one format: "ab" with only the "b" bold is not found.
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text().contains(needle)) return it.fragment().charFormat();
      }
    }
    return std::nullopt;
  }
  // Matches against the whole paragraph's text, so format changes inside `needle` do not matter
  // here.
  std::optional<QTextBlockFormat> blockOf(const QString& needle) const {
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
      if (b.text().contains(needle)) return b.blockFormat();
    }
    return std::nullopt;
  }
};
