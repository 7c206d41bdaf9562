# The window benchmark's summary (bench/window.sh, bench/window_wine.sh): medians of
# the lines "<what> <who> <ms> [<resident KiB>]" with what one of start, metoda2,
# metoda1, big and who one of program, floor, shape (the floor's two-button window).
# With -v big=MiB, the line of the big Metoda 2 body too.
function median(a, n,    i, j, v) {
  for (i = 2; i <= n; i++) {
    v = a[i]
    for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]
    a[j + 1] = v
  }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{ k = $1 " " $2; n[k]++; t[k, n[k]] = $3; if ($1 == "start") m[k, n[k]] = $4 }
END {
  printf "%-22s %5s %11s %11s %7s\n", "what", "runs", "program ms", "floor ms", "ratio"
  split("start metoda2 metoda1 big", w, " ")
  split("start-up (exec to map)|click to box Metoda 2|click to box Metoda 1|Metoda 2, " big " MiB", label, "|")
  for (i = 1; i <= (big == "" ? 3 : 4); i++) {
    p = w[i] " program"; f = w[i] " floor"
    delete a; delete b
    for (j = 1; j <= n[p]; j++) a[j] = t[p, j]
    for (j = 1; j <= n[f]; j++) b[j] = t[f, j]
    mp = median(a, n[p]); mf = median(b, n[f])
    printf "%-22s %5d %11.1f %11.1f %7.2f\n", label[i], n[p], mp, mf, mp / mf
  }
  p = "start program"
  delete a
  for (j = 1; j <= n[p]; j++) a[j] = t[p, j]
  mp = median(a, n[p])
  delete a
  for (j = 1; j <= n[p]; j++) a[j] = m[p, j]
  rp = median(a, n[p])
  split("floor shape", fl, " ")
  split("bare window|two-button window", fname, "|")
  for (i = 1; i <= 2; i++) {
    f = "start " fl[i]
    delete b
    for (j = 1; j <= n[f]; j++) b[j] = t[f, j]
    mf = median(b, n[f])
    delete b
    for (j = 1; j <= n[f]; j++) b[j] = m[f, j]
    rf = median(b, n[f])
    printf "against the %s: start-up %.1f ms against %.1f ms (%.2f), idle memory %.1f MiB against %.1f MiB (%.2f)\n", \
      fname[i], mp, mf, mp / mf, rp / 1024, rf / 1024, rp / rf
  }
}
