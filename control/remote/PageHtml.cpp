// A plain page until the real one is built from its resource.
#include "control/remote/PageHtml.h"

namespace control {

const std::string_view kRemotePageHtml = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Soundboard</title></head>
<body><h1>Soundboard</h1><p>The board is on this page.</p></body>
</html>
)";

}  // namespace control
