#pragma once
#include <QByteArrayView>

#include "rtf_state.h"

namespace vorlux::rtf {

// Character and paragraph formatting words. Each returns false for a word it
// does not handle. `hasValue`/`value` are the word's parameter.
bool applyCharacterWord(QByteArrayView word, bool hasValue, int value, CharState& chars);
bool applyParagraphWord(QByteArrayView word, int value, ParaState& para);

// A special character word (\emdash, \bullet ...), or 0.
char16_t specialCharacter(QByteArrayView word);

}  // namespace vorlux::rtf
