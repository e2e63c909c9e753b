/*
 * Maps each audio operation to a fixed word. A value outside the enum matches no case and falls
 * past the switch to "?".
 */
#include "engine/audio/audio_backend.h"

namespace engine {

const char* audioOpName(AudioOp op) {
  switch (op) {
    case AudioOp::Play:
      return "play";
    case AudioOp::PlayOneShot:
      return "playOneShot";
    case AudioOp::Stop:
      return "stop";
    case AudioOp::Mute:
      return "mute";
    case AudioOp::Unmute:
      return "unmute";
    case AudioOp::Volume:
      return "volume";
    case AudioOp::ListenerVolume:
      return "listenerVolume";
  }
  return "?";
}

}  // namespace engine
