#pragma once

#include <memory>

// How a class of the window layer reaches its toolkit part. TApplication, TForm
// and TButton each declare a nested Peer, which the backend defines (in
// forms/qt/, forms/win32/); the class holds it as a PeerPtr, made by the
// backend's MakePeer(owner) and ended by its DestroyPeer(peer) (forms/backend.h).
// The shared half of a class (forms/*.cpp) hands the Peer to the backend's
// functions and never looks inside it.

template <class Peer>
struct PeerDeleter {
  void operator()(Peer* peer) const noexcept { DestroyPeer(peer); }
};

template <class Peer>
using PeerPtr = std::unique_ptr<Peer, PeerDeleter<Peer>>;
