// Whether a contact of produit.json is a real one: a stand-in value is never shown as
// an official contact, nor used as a recipient.

/**
 * A support number is configured when it has 8 to 15 digits (international form) and is
 * not a stand-in: its last six digits all zero, or one digit repeated throughout.
 */
export function numeroConfigure(valeur: unknown): string {
  const texte = typeof valeur === 'string' ? valeur.trim() : '';
  const chiffres = texte.replace(/\D/g, '');
  if (chiffres.length < 8 || chiffres.length > 15) return '';
  if (/0{6}$/.test(chiffres) || /^(\d)\1+$/.test(chiffres)) return '';
  return texte;
}
