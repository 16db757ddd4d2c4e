#pragma once
// Pictures of a laid-out document drawn from copies scaled to the size they are
// shown at, made once per size and kept (Qt's own drawing converts the whole
// picture on every paint). The document's images and the bytes behind them
// stay as they are.
class QTextDocument;

namespace RichPictureDrawing {

// Draws the pictures of doc's layout (created when it has none) from scaled copies;
// again on the same layout does nothing.
void install(QTextDocument *doc);
// Scaled or converted copies made so far, in this process.
int copiesMade();

} // namespace RichPictureDrawing
