/*
 * Converts a font between the settings record and a LOGFONTA, field by field in both directions.
 */
#include "user_font.h"

LOGFONTA logfont_of(const UserFont& f) {
  LOGFONTA lf{};
  lf.lfHeight = f.height;
  lf.lfWidth = f.width;
  lf.lfWeight = f.weight;
  lf.lfItalic = f.italic ? TRUE : FALSE;
  lf.lfUnderline = f.underline ? TRUE : FALSE;
  lf.lfStrikeOut = f.strike_out ? TRUE : FALSE;
  lf.lfCharSet = static_cast<BYTE>(f.charset);
  // Cuts a long face name to LF_FACESIZE - 1 characters, always NUL-ended.
  lstrcpynA(lf.lfFaceName, f.face.c_str(), LF_FACESIZE);
  return lf;
}

void take_logfont(const LOGFONTA& lf, UserFont& f) {
  // An empty face leaves every field of f untouched.
  if (!lf.lfFaceName[0]) return;
  f.face = lf.lfFaceName;
  if (f.face.size() > kUserFontFaceMax) f.face.resize(kUserFontFaceMax);
  f.height = lf.lfHeight;
  f.width = lf.lfWidth;
  f.weight = lf.lfWeight;
  f.italic = lf.lfItalic != 0;
  f.underline = lf.lfUnderline != 0;
  f.strike_out = lf.lfStrikeOut != 0;
  f.charset = lf.lfCharSet;
}
