# Private PulseAudio servers for the Wine tests and the demo, sourced by ./run.
#
# sound_up starts one more in its own runtime folder: a null sink "suite" (44.1 kHz stereo, 16-bit)
# whose monitor `parec` records, no exit when idle, no host sound card, anonymous access through
# its own socket. It exports PULSE_SERVER (32-bit Wine's pulse driver and parec both find the
# server by it) and SUITE_SOUND_SINK for that server. sound_down stops them all and removes their
# folders.
SOUND_PIDS=()
SOUND_DIRS=()

sound_up() {
  command -v pulseaudio >/dev/null && command -v parec >/dev/null || {
    echo "pulseaudio and parec are needed (./run setup installs them)" >&2
    return 1
  }
  local dir pid i
  dir=$(mktemp -d "${TMPDIR:-/tmp}/suite-sound.XXXXXX")
  SOUND_DIRS+=("$dir")
  # The clients' memory pool is 64 MiB by default: too much for a 32-bit process that is not large
  # address aware where Wine runs through qemu (its pool's mmap failed, and Wine's pulse driver gave
  # up, falling back to ALSA, which finds no card). A 4 MiB private pool holds far more than the
  # player queues.
  printf 'autospawn = no\nenable-shm = no\nenable-memfd = no\nshm-size-bytes = 4194304\n' >"$dir/client.conf"
  # -n: none of the system's modules (no card, no D-Bus, no suspend on idle).
  XDG_RUNTIME_DIR=$dir HOME=$dir PULSE_CLIENTCONFIG=$dir/client.conf \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit=yes --disable-shm=yes \
    --log-target="file:$dir/server.log" \
    -L "module-null-sink sink_name=suite rate=44100 channels=2 format=s16le norewinds=1" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    </dev/null >>"$dir/server.log" 2>&1 &
  pid=$!
  SOUND_PIDS+=("$pid")
  export PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf" SUITE_SOUND_SINK=suite
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the sound server did not start (see $dir/server.log)" >&2
  sound_down
  return 1
}

sound_down() {
  local pid
  for pid in "${SOUND_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ ${#SOUND_DIRS[@]} -eq 0 ] || rm -rf "${SOUND_DIRS[@]}"
  SOUND_PIDS=() SOUND_DIRS=()
  unset PULSE_SERVER PULSE_CLIENTCONFIG SUITE_SOUND_SINK
}
