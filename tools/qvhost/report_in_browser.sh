#!/usr/bin/env bash
# The check's report page in a real browser: qvhost /check /html under Wine,
# then Debian's chromium, headless, opens the page from its file as a user
# opens a mail attachment. Every picture must have loaded, and a screenshot
# must show each one where it stands: the same pixels (ffmpeg's PSNR of the
# screenshot's crop against the picture itself), and for the report folder
# the clips' own colours (good.avi: blue, then red; damaged.avi: lime, then
# the blue where it stopped). The screenshot of the bundled samples' page
# is the README's (docs/report.png).
#   report_in_browser.sh WINE_RUN BIN_DIR OUT_DIR
set -euo pipefail
wine_run=$1
bin=$2
out=$3
mkdir -p "$out"

fail() { printf 'report_in_browser: %s\n' "$*" >&2; exit 1; }

browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || fail "no chromium on PATH: ./run installs Debian's chromium package"
# Chromium runs as root only without its sandbox; nobody else needs that.
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
width=1300
height=1100  # the first look; the screenshot takes the page's own height

chrome() {  # chromium's arguments after the common ones
  "$browser" --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --hide-scrollbars --force-device-scale-factor=1 \
    --window-size="$width,$height" --virtual-time-budget=5000 "$@" 2>"$out/chromium.log"
}

# page NAME FOLDER: the check's page of FOLDER, as a user makes it in
# BIN_DIR (the package's folder): qvhost /check /html NAME.html FOLDER.
page() {
  rm -f "$bin/$1.html" "$out/$1.html"
  (cd "$bin" && "$wine_run" qvhost.exe /check /html "$1.html" "$2") |
    tr -d '\r' >"$out/$1.txt" || true  # exit status 1: clips that would not play
  [ -s "$bin/$1.html" ] || fail "qvhost wrote no page of $2: $(cat "$out/$1.txt")"
  mv "$bin/$1.html" "$out/$1.html"
}

# check NAME: the page in the browser; prints "NAME FIRST|LAST R G B" for
# each picture, its mean colour in the screenshot.
check() {
  local name=$1 html="$out/$1.html" probe="$out/$1.probe.html"
  # A copy that reports, once loaded, each picture's state and where it
  # stands; what it adds comes after the table, which keeps its place.
  cat "$html" - >"$probe" <<'SCRIPT'
<script>
addEventListener("load", () => {
  const lines = [...document.images].map((image) => {
    const row = image.closest("tr");
    const name = [...row.querySelector("td.name").childNodes]
      .filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent).join("");
    const box = image.getBoundingClientRect();
    return ["IMAGE", name, image.closest("td").className,
            image.complete && image.naturalWidth > 0 ? "loaded" : "broken",
            Math.round(box.left + image.clientLeft), Math.round(box.top + image.clientTop),
            image.clientWidth, image.clientHeight].join("|");
  });
  const table = document.querySelector("table.clips").getBoundingClientRect();
  lines.push("HEIGHT|" + Math.ceil(table.bottom + window.scrollY + 24));
  const report = document.createElement("pre");
  report.textContent = "\n" + lines.join("\n") + "\n";  // a line each
  document.body.appendChild(report);
});
</script>
SCRIPT
  chrome --dump-dom "file://$probe" >"$out/$name.dom"
  local tall
  tall=$(sed -n 's/^HEIGHT|\([0-9]*\)$/\1/p' "$out/$name.dom")
  [ -n "$tall" ] || fail "$name: the browser did not lay the page out: $(tail -n 3 "$out/chromium.log")"
  height=$tall
  chrome --screenshot="$out/$name.png" "file://$html" >/dev/null
  [ -s "$out/$name.png" ] || fail "chromium made no screenshot of $name: $(tail -n 3 "$out/chromium.log")"

  local images expected index=0 line shot picture psnr
  expected=$(grep -o '<img ' "$html" | wc -l)
  images=$(grep -c '^IMAGE|' "$out/$name.dom" || true)
  [ "$expected" -gt 0 ] || fail "$name: the page has no pictures"
  [ "$images" -eq "$expected" ] || fail "$name: the browser lists $images of the page's $expected pictures"
  # The pictures' data, in the order of the page, as the browser lists them.
  grep -o 'src="data:image/png;base64,[^"]*"' "$html" | sed 's|^src="data:image/png;base64,||; s|"$||' \
    >"$out/$name.sources"
  while IFS='|' read -r _ clip cell state x y w h; do
    index=$((index + 1))
    [ "$state" = loaded ] || fail "$name: the $cell frame of $clip did not load"
    [ $((y + h)) -le "$height" ] || fail "$name: the $cell frame of $clip is below the screenshot"
    shot="$out/$name.$index.shot.png"
    picture="$out/$name.$index.png"
    ffmpeg -loglevel error -nostdin -y -i "$out/$name.png" -vf "crop=$w:$h:$x:$y" "$shot"
    sed -n "${index}p" "$out/$name.sources" | base64 -d >"$picture"
    psnr=$(ffmpeg -nostdin -i "$shot" -i "$picture" -lavfi psnr -f null - 2>&1 |
      sed -n 's/.*average:\([0-9.a-z]*\).*/\1/p' | tail -n 1)
    case $psnr in
      inf) ;;
      [0-9]*) awk -v p="$psnr" 'BEGIN { exit !(p >= 30) }' ||
        fail "$name: the $cell frame of $clip is not its picture in the screenshot (PSNR $psnr dB)" ;;
      *) fail "$name: ffmpeg cannot compare the $cell frame of $clip" ;;
    esac
    # Its mean colour, a few pixels inside its edges.
    printf '%s %s ' "$clip" "$cell"
    ffmpeg -loglevel error -nostdin -i "$shot" -vf "crop=iw-8:ih-8:4:4,scale=1:1:flags=area" \
      -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | xargs
  done < <(grep '^IMAGE|' "$out/$name.dom")
}

near() {  # "R G B" "R G B": within 48 of each
  local a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  for i in 0 1 2; do
    [ $((a[i] > b[i] ? a[i] - b[i] : b[i] - a[i])) -le 48 ] || return 1
  done
}

page report 'clips\check_report'
colours=$(check report)
printf '%s\n' "$colours"
expect() {  # CLIP CELL "R G B"
  local seen
  seen=$(printf '%s\n' "$colours" | awk -v clip="$1" -v cell="$2" '$1 == clip && $2 == cell { print $3, $4, $5 }')
  [ -n "$seen" ] || fail "no $2 frame of $1 on the page"
  near "$seen" "$3" || fail "the $2 frame of $1 shows $seen in the browser, not $3"
}
expect 'clips\check_report\good.avi' first '0 0 255'
expect 'clips\check_report\good.avi' last '255 0 0'
expect 'clips\check_report\damaged.avi' first '0 255 0'
expect 'clips\check_report\damaged.avi' last '0 0 255'

page samples samples
check samples
echo "report_in_browser: every picture loaded and shown; screenshots $out/report.png, $out/samples.png"
