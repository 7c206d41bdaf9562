#!/usr/bin/env bash
# Signs Windows programs with Authenticode (osslsigncode), for scripts/package.sh, with
# the certificate the environment names:
#   P1_SIGN_PKCS12          a .p12/.pfx file holding the key and its certificate chain
#   P1_SIGN_PASSWORD_FILE   a file whose first line is that file's password
#   P1_SIGN_TIMESTAMP_URL   optional: an RFC 3161 timestamp server
# Usage:
#   sign-windows.sh signer          checks that the password opens the certificate file
#                                   and prints the signer's name as Windows shows it
#                                   (Properties, Digital Signatures, Name of signer)
#   sign-windows.sh sign FILE.exe...  signs each file in place: SHA-256, the file's name
#                                   without .exe as the description, SOURCE_DATE_EPOCH as
#                                   the signing time; a file that fails stays unsigned
# The password goes from its file to openssl and osslsigncode through pipes only: it is
# on no command line, in no variable and in no other file. Without a timestamp server
# the same file and certificate give the same bytes every time.
set -euo pipefail
export LC_ALL=C

fail() {
  echo "signing: $*" >&2
  exit 1
}

[ -n "${P1_SIGN_PKCS12:-}" ] && [ -n "${P1_SIGN_PASSWORD_FILE:-}" ] ||
  fail "P1_SIGN_PKCS12 (the certificate file) and P1_SIGN_PASSWORD_FILE (its password's file) go together; set both"
pkcs12_file=$P1_SIGN_PKCS12
password_file=$P1_SIGN_PASSWORD_FILE
[ -f "$pkcs12_file" ] && [ -r "$pkcs12_file" ] ||
  fail "cannot read the certificate file $pkcs12_file (P1_SIGN_PKCS12)"
[ -f "$password_file" ] && [ -r "$password_file" ] ||
  fail "cannot read the password file $password_file (P1_SIGN_PASSWORD_FILE)"
for tool in openssl osslsigncode; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (apt-get install $tool)"
done

# The password: the file's first line, without a byte order mark or a carriage return.
password() { sed -n '1{s/^\xef\xbb\xbf//;s/\r$//;p;q}' "$password_file"; }

# openssl pkcs12 on the certificate file with its password; a file made with the older
# ciphers (as Windows used to export them) needs OpenSSL 3's legacy provider.
pkcs12() {
  password | openssl pkcs12 -in "$pkcs12_file" -passin stdin "$@" 2>/dev/null ||
    password | openssl pkcs12 -legacy -in "$pkcs12_file" -passin stdin "$@"
}

# The name Windows shows for a certificate's subject: its common name, else its
# organisational unit, organisation or e-mail address, the first of them in the name.
display_name() {
  openssl x509 -noout -subject -nameopt sep_multiline,sname,utf8 |
    awk 'NR > 1 { sub(/^ +/, ""); gsub(/[\001-\037\177]/, ""); i = index($0, "=")
                  k = substr($0, 1, i - 1); if (!(k in v)) v[k] = substr($0, i + 1) }
         END { n = split("CN OU O emailAddress", order, " ")
               for (j = 1; j <= n; j++) if (order[j] in v) { print v[order[j]]; exit } }'
}

case ${1:-} in
  signer)
    pkcs12 -noout >/dev/null 2>&1 ||
      fail "the password in $password_file does not open $pkcs12_file (wrong password, or not a PKCS#12 file)"
    name=$(pkcs12 -nokeys -clcerts | display_name)
    [ -n "$name" ] || fail "$pkcs12_file holds no certificate for its key"
    echo "$name"
    ;;
  sign)
    shift
    [ -n "${SOURCE_DATE_EPOCH:-}" ] || fail "SOURCE_DATE_EPOCH (the signing time) is not set"
    timestamp=()
    [ -z "${P1_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$P1_SIGN_TIMESTAMP_URL")
    for file in "$@"; do
      signed=$file.signed
      name=${file##*/}
      if ! log=$(password | osslsigncode sign -pkcs12 "$pkcs12_file" -readpass /dev/stdin \
        -h sha256 -n "${name%.[eE][xX][eE]}" -time "$SOURCE_DATE_EPOCH" "${timestamp[@]}" \
        -in "$file" -out "$signed" 2>&1); then
        rm -f "$signed"
        echo "$log" >&2
        fail "could not sign $file${timestamp:+ (timestamp server $P1_SIGN_TIMESTAMP_URL)}"
      fi
      chmod --reference="$file" "$signed"
      mv -f "$signed" "$file"
    done
    ;;
  *) fail "usage: sign-windows.sh signer | sign FILE.exe..." ;;
esac
