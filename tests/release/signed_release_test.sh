#!/usr/bin/env bash
# Signing the Windows programs: scripts/sign-windows.sh on its own, then scripts/package.sh
# with a throw-away CA and code-signing certificate. package.sh runs for real on a copy
# of the scripts, with a stand-in for cmake that "builds" tiny fixture programs (x64,
# x86, Linux) and a stand-in for the Linux bundle, so that a run takes seconds:
# - both signed programs verify against the CA, name the test's signer and the program,
#   and carry the commit's time as their signing time; the read-me names the signer;
# - two signed runs in different folders give the same archives;
# - the password is on no command line of openssl or osslsigncode, and in no output and
#   no file under out/ (archives unpacked), and no key file reaches out/;
# - a wrong password, or a run that fails after its first archive, leaves no archive;
# - without a certificate the programs are unsigned and the read-me warns as before.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/../.." && pwd)
for tool in openssl osslsigncode x86_64-w64-mingw32-gcc i686-w64-mingw32-gcc \
  x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix gcc git zip unzip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

# A CA, a code-signing certificate it issued, and a PKCS#12 file with a password.
password=Pw-$(openssl rand -hex 12)
subject='/C=PL/O=Test Desk, Ltd./CN=Test Desk Signer & Co.'
printf '%s\n' "$password" >password.txt
make_ca() { # make_ca NAME: NAME.key, NAME.pem
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 2 \
    -subj "/CN=$1" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign 2>/dev/null
}
make_signer() { # make_signer NAME SUBJECT: NAME.key, NAME.pem issued by test-ca
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -utf8 -subj "$2" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA test-ca.pem -CAkey test-ca.key -CAcreateserial -days 2 \
    -extfile <(printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n') \
    -out "$1.pem" 2>/dev/null
}
make_ca test-ca
make_ca other-ca
make_signer signer "$subject"
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile test-ca.pem \
  -passout file:password.txt -out signer.p12

# Every command line that openssl and osslsigncode get, by way of stand-ins on PATH.
mkdir bin
for tool in openssl osslsigncode; do
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>%s/argv.log\nexec %s "$@"\n' "$work" "$(command -v "$tool")" >"bin/$tool"
done
chmod +x bin/*
export PATH=$work/bin:$PATH

# scripts/sign-windows.sh on its own: the signer's name as Windows shows it, and its
# refusals. Each case: the expected output (or "fail: message"), subject or file setup.
sign() { bash "$repo/scripts/sign-windows.sh" "$@"; }
expect_signer() { # expect_signer WHAT EXPECTED (P1_SIGN_* set by the caller)
  local got
  got=$(sign signer 2>&1) && got="name: $got" || got="fail: $got"
  if [[ $got == "$2"* ]]; then ok "$1"; else fail "$1: expected $2, got $got"; fi
}
while IFS='|' read -r what subj expected; do
  make_signer name "$subj"
  openssl pkcs12 -export -inkey name.key -in name.pem -passout file:password.txt -out name.p12
  P1_SIGN_PKCS12=name.p12 P1_SIGN_PASSWORD_FILE=password.txt expect_signer "$what" "$expected"
done <<'EOF'
the common name|/C=PL/O=Desk/OU=Unit/CN=Desk Signer|name: Desk Signer
no common name: the unit|/C=PL/O=Desk/OU=Unit|name: Unit
no common name or unit: the organisation|/C=PL/O=Desk, Ltd.|name: Desk, Ltd.
a name beyond ASCII, with & and \1|/CN=Dział IT & \\1|name: Dział IT & \1
EOF
printf '\xef\xbb\xbf%s\r\nsecond line\r\n' "$password" >password-crlf.txt
openssl pkcs12 -export -legacy -inkey signer.key -in signer.pem -passout file:password.txt \
  -out legacy.p12 2>/dev/null
echo not-the-password >wrong.txt
while IFS='|' read -r what p12 pass expected; do
  P1_SIGN_PKCS12=$p12 P1_SIGN_PASSWORD_FILE=$pass expect_signer "$what" "$expected"
done <<'EOF'
a password file with a byte order mark, CRLF and a second line|signer.p12|password-crlf.txt|name: Test Desk Signer & Co.
a file with the older ciphers|legacy.p12|password.txt|name: Test Desk Signer & Co.
a wrong password|signer.p12|wrong.txt|fail: signing: the password in wrong.txt does not open signer.p12
a certificate in place of the PKCS#12 file|signer.pem|password.txt|fail: signing: the password in password.txt does not open signer.pem
no certificate file|missing.p12|password.txt|fail: signing: cannot read the certificate file missing.p12
no password file|signer.p12|missing.txt|fail: signing: cannot read the password file missing.txt
no password file named|signer.p12||fail: signing: P1_SIGN_PKCS12 (the certificate file) and P1_SIGN_PASSWORD_FILE
EOF

# The fixture programs, and a copy of the release scripts in a repository of its own.
printf 'int main(void) { return 0; }\n' >program.c
x86_64-w64-mingw32-gcc -O2 -o program-x64.exe program.c
i686-w64-mingw32-gcc -O2 -o program-x86.exe program.c
gcc -O2 -o program-linux program.c

# A signing that fails leaves the file as it was.
cp program-x64.exe unsigned.exe
if P1_SIGN_PKCS12=signer.p12 P1_SIGN_PASSWORD_FILE=wrong.txt SOURCE_DATE_EPOCH=1 \
  sign sign unsigned.exe >/dev/null 2>&1 || ! cmp -s unsigned.exe program-x64.exe ||
  [ -n "$(find . -maxdepth 1 -name 'unsigned.exe?*')" ]; then
  fail "a signing with a wrong password succeeded, changed the file or left a partial one"
else
  ok "a signing with a wrong password fails, and leaves the file as it was"
fi

cat >bin/cmake <<EOF
#!/usr/bin/env bash
# Stands in for cmake in package.sh: configuring writes the header package.sh checks,
# building copies the fixture program of the toolchain given (for Linux as the proxy
# look-up's helper too), and fails for the one that FAIL_TOOLCHAIN names.
set -euo pipefail
if [ "\$1" = --build ]; then
  cp "\$(cat "\$2/fixture")" "\$2/\$(cat "\$2/program")"
  [ "\$(cat "\$2/program")" != Project1 ] || cp "\$(cat "\$2/fixture")" "\$2/proxy-lookup"
  exit
fi
fixture=$work/program-linux program=Project1 build= host=
for arg; do
  case \$arg in
    -DTEST_SERVER_HOST=*) host=\${arg#*=} ;;
    *x86_64.cmake) fixture=$work/program-x64.exe program=Project1.exe ;;
    *i686.cmake) fixture=$work/program-x86.exe program=Project1.exe ;;
  esac
  [[ -n "\${FAIL_TOOLCHAIN:-}" && \$arg == *\$FAIL_TOOLCHAIN* ]] && { echo "build failed" >&2; exit 1; }
  [ "\${previous:-}" = -B ] && build=\$arg
  previous=\$arg
done
mkdir -p "\$build/src/generated"
echo "inline constexpr const char TestServerHost[] = \"\$host\";" >"\$build/src/generated/build_config.h"
echo "\$fixture" >"\$build/fixture"
echo "\$program" >"\$build/program"
EOF
chmod +x bin/cmake
mkdir tree
cp -r "$repo/scripts" "$repo/packaging" "$repo/LICENSE" "$repo/CMakeLists.txt" tree/
# The packages are this test's to check (above); the Linux bundle is one library.
printf '#!/bin/sh\nexit 0\n' >tree/scripts/install-deps.sh
cat >tree/scripts/bundle-linux-libs.sh <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
z=$(ldconfig -p | sed -n 's/.*libz\.so\.1 (libc6,x86-64) => //p' | head -n1)
mkdir -p "$1/lib" "$1/plugins"
cp "$z" "$1/lib/libz.so.1"
bash "$(dirname "$0")/write-notices.sh" linux "$1" "lib/libz.so.1=$z"
EOF
git -C tree init -q
git -C tree add -A
git -C tree -c user.name=test -c user.email=test@localhost commit -q -m fixture
commit_time=$(git -C tree log -1 --format=%ct)
git clone -q tree other-folder/tree

package() { # package FOLDER LOG [VAR=VALUE...]: package.sh in FOLDER, output in LOG
  local folder=$1 log=$2
  shift 2
  rm -rf "$folder/out"
  env "$@" bash "$folder/scripts/package.sh" >"$log" 2>&1
}
signing=(P1_SIGN_PKCS12=signer.p12 P1_SIGN_PASSWORD_FILE=password.txt)
unpack() { # unpack FOLDER: each archive of FOLDER/out into FOLDER/unpacked/<archive>/
  local archive
  for archive in "$1"/out/*.zip; do
    mkdir -p "$1/unpacked/${archive##*/}"
    unzip -q "$archive" -d "$1/unpacked/${archive##*/}"
  done
  for archive in "$1"/out/*.tar.gz; do
    mkdir -p "$1/unpacked/${archive##*/}"
    tar -xzf "$archive" -C "$1/unpacked/${archive##*/}"
  done
}
archives_left() { find "$1/out" -type f 2>/dev/null | sed 's|.*/||' | tr '\n' ' '; }

# Two signed runs.
if package tree signed-1.log "${signing[@]}" && package other-folder/tree signed-2.log "${signing[@]}"; then
  if cmp -s tree/out/SHA256SUMS other-folder/tree/out/SHA256SUMS &&
    diff -r tree/out other-folder/tree/out >/dev/null; then
    ok "two signed runs in different folders give the same archives"
  else
    fail "two signed runs differ: $(diff tree/out/SHA256SUMS other-folder/tree/out/SHA256SUMS)"
  fi
  unpack tree
  for zip in win64 win32; do
    exe=tree/unpacked/Project1-1.0.0-$zip.zip/Project1/Project1.exe
    if log=$(osslsigncode verify -CAfile test-ca.pem -in "$exe" 2>&1) &&
      grep -q 'Signature verification: ok' <<<"$log"; then
      ok "$zip: the program verifies against the test's CA"
    else
      fail "$zip: the program does not verify: $log"
    fi
    signer_subject=$(awk '/Signer.s certificate:/ { s = 1 } s && /Subject:/ { sub(/.*Subject: /, ""); print; exit }' <<<"$log")
    [ "$signer_subject" = "$subject" ] && ok "$zip: signed by the test's subject" ||
      fail "$zip: signer $signer_subject, not $subject"
    grep -q 'Text description: Project1 *$' <<<"$log" && ok "$zip: description Project1" ||
      fail "$zip: no description Project1"
    grep -q "Signing time: $(date -u -d "@$commit_time" '+%b %e %H:%M:%S %Y') GMT" <<<"$log" &&
      ok "$zip: signed at the commit's time" || fail "$zip: signing time not the commit's"
    grep -q 'SHA256' <<<"$log" && ok "$zip: SHA-256" || fail "$zip: not SHA-256"
    osslsigncode verify -CAfile other-ca.pem -in "$exe" >/dev/null 2>&1 &&
      fail "$zip: verifies against a CA that did not issue the certificate" ||
      ok "$zip: does not verify against another CA"
    readme=tree/unpacked/Project1-1.0.0-$zip.zip/Project1/README.txt
    if grep -qxF "    Test Desk Signer & Co."$'\r' "$readme" &&
      ! grep -q 'Warnings when you download\|not signed\|\[signed\]\|\[unsigned\]\|@SIGNER@' "$readme"; then
      ok "$zip: the read-me names the signer and has no unsigned warnings"
    else
      fail "$zip: the read-me of a signed release: $(grep -n 'signed\|Warnings\|Desk' "$readme")"
    fi
  done
else
  fail "a signed run failed: $(tail -n 5 signed-*.log)"
fi

# A wrong password, and a run that fails after it wrote its first archive.
mkdir -p other-folder/tree/out
if package other-folder/tree wrong.log P1_SIGN_PKCS12=signer.p12 P1_SIGN_PASSWORD_FILE=wrong.txt; then
  fail "a run with a wrong password succeeded"
elif grep -q "the password in .*wrong.txt does not open .*signer.p12" wrong.log &&
  [ -z "$(archives_left other-folder/tree)" ]; then
  ok "a wrong password stops the release with a message and no archive"
else
  fail "a wrong password: $(cat wrong.log), left $(archives_left other-folder/tree)"
fi
if package other-folder/tree half.log "${signing[@]}" FAIL_TOOLCHAIN=i686; then
  fail "a run whose x86 build fails succeeded"
elif [ -z "$(archives_left other-folder/tree)" ]; then
  ok "a run that fails after its first archive leaves none"
else
  fail "a run that failed after its first archive left $(archives_left other-folder/tree)"
fi

# The password and the key, where they must not be.
leaks=$(grep -l -a -r -F -e "$password" -e 'not-the-password' argv.log ./*.log tree/out tree/unpacked || true)
[ -z "$leaks" ] && ok "the password is on no command line, in no output and no file under out/" ||
  fail "the password is in: $leaks"
key_line=$(sed -n 3p signer.key)
leaks=$(grep -l -a -r -F -e 'PRIVATE KEY' -e "$key_line" tree/out tree/unpacked || true)
leaks+=$(find tree/out tree/unpacked -type f -size "$(stat -c %s signer.p12)c" -exec cmp -s signer.p12 {} \; -print)
[ -z "$leaks" ] && ok "no key under out/" || fail "key material in: $leaks"

# Without a certificate: unsigned programs, the read-me as before.
if package tree unsigned.log; then
  rm -rf tree/unpacked
  unpack tree
  for zip in win64 win32; do
    dir=tree/unpacked/Project1-1.0.0-$zip.zip/Project1
    case $zip in win64) tools=x86_64-w64-mingw32 fixture=program-x64.exe ;; *) tools=i686-w64-mingw32 fixture=program-x86.exe ;; esac
    SOURCE_DATE_EPOCH=$commit_time "$tools-strip" -o stripped.exe "$fixture"
    cmp -s stripped.exe "$dir/Project1.exe" && ok "$zip: without a certificate the program is as built" ||
      fail "$zip: without a certificate the program is not as built"
    if grep -q 'Warnings when you download or start it' "$dir/README.txt" &&
      ! grep -q 'Who signed\|\[signed\]\|\[unsigned\]\|@SIGNER@' "$dir/README.txt"; then
      ok "$zip: the read-me of an unsigned release warns"
    else
      fail "$zip: the read-me of an unsigned release"
    fi
  done
  grep -q 'signed by' unsigned.log && fail "an unsigned run speaks of a signer" || true
else
  fail "an unsigned run failed: $(tail -n 5 unsigned.log)"
fi

[ "$failures" -eq 0 ] || exit 1
