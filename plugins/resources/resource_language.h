// The language a resource module is built for (ZELT_RESOURCE_LANGUAGE: 0 US
// English, 1 German, 2 Japanese), and ZELT_PICK, which takes that language's
// column of a row written with all three texts.
#pragma once

#ifndef ZELT_RESOURCE_LANGUAGE
#define ZELT_RESOURCE_LANGUAGE 0
#endif

#if ZELT_RESOURCE_LANGUAGE == 1
#define ZELT_PICK(en, de, ja) de
#elif ZELT_RESOURCE_LANGUAGE == 2
#define ZELT_PICK(en, de, ja) ja
#else
#define ZELT_PICK(en, de, ja) en
#endif
