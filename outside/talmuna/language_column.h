#pragma once
// Which column of the tables this copy of the library serves; the library is
// compiled once per language.
#if defined(TALMUNA_LANGUAGE_DE)
static constexpr int kLang = 0;
#elif defined(TALMUNA_LANGUAGE_EN)
static constexpr int kLang = 1;
#elif defined(TALMUNA_LANGUAGE_FR)
static constexpr int kLang = 2;
#else
#error "define TALMUNA_LANGUAGE_DE, _EN or _FR"
#endif

#define TALMUNA_EXPORT extern "C" __attribute__((visibility("default")))
