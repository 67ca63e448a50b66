// A text inspector: lays out the fields of a component as an inspector would from its description
// in the type registry and the Fennick decorations on its fields (titles, lines, spaces, buttons,
// fields shown or hidden by another field's value, fold-outs printed open, horizontal rows and
// indents), then writes the rows as text, in the decorations' colours for a terminal or plain.
// Reads the component only. Main thread only.
//
// Layout rules: a field's layout attributes apply whether or not the field shows (the ends first,
// closing what earlier fields opened, then spaces and beginnings in their order), and the
// decorations drawn with the field (titles, lines, spaces) only when it shows. A condition compares
// the named field's value as a scene file writes it with the decoration's value. A space of h
// pixels is ceil(h / 18) blank rows, a title, line or button keeps one blank row above it
// (its vertical padding), a fold-out or an indent step indents by two columns.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/FieldAttributes.h"

namespace Vintrel::Fennick::Editor {

struct Span {
  Span() = default;
  Span(std::string spanText, std::optional<engine::Color> fg = std::nullopt,
       std::optional<engine::Color> bg = std::nullopt, engine::FontStyle fontStyle = engine::FontStyle::Normal)
      : text(std::move(spanText)), foreground(fg), background(bg), style(fontStyle) {}
  std::string text;
  std::optional<engine::Color> foreground;
  std::optional<engine::Color> background;
  engine::FontStyle style = engine::FontStyle::Normal;
};
using Row = std::vector<Span>;

// The rows of one component: its type's name, then its fields.
std::vector<Row> LayOut(const engine::Component& component);
// The rows as lines of text, with terminal colour codes when `colours` is set.
std::string Write(const std::vector<Row>& rows, bool colours);
// Every component of `object` laid out and written, a blank line between them.
std::string Inspect(const engine::SceneObject& object, bool colours);

// Whether `field` of `component` shows in the inspector (its hidden flags and its conditions).
bool FieldShows(const engine::Component& component, const engine::FieldInfo& field);

}  // namespace Vintrel::Fennick::Editor
