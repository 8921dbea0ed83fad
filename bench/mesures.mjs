// Small helpers shared by the benchmarks.
export function mediane(valeurs) {
  const v = [...valeurs].sort((a, b) => a - b);
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

export function afficher(nom, valeur, unite, objectif) {
  const texte =
    typeof valeur === 'number' ? (Number.isInteger(valeur) ? String(valeur) : valeur.toFixed(2)) : String(valeur);
  console.log(`${nom.padEnd(58)} ${texte.padStart(10)} ${unite}${objectif ? `   (objectif : ${objectif})` : ''}`);
}
