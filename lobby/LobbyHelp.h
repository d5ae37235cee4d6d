#pragma once

namespace krachberg {

class TFormServer;

// The German tooltips of every control of the lobby.
void describeLobby(TFormServer& lobby);

} // namespace krachberg
