// The product's own words as the guidance screens print them, read once from produit.json.
import produit from '../../produit.json';

export const APPLICATION = produit.nom;
export const EDITEUR = produit.famille;
export const PREFIXE = produit.prefixe;
export const VERSION = produit.version;
export const SLOGAN = produit.slogan;
export const MANAGER = produit.responsable;
export const FINALITE = produit.finalite;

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

/** Names kept for examples and tests (RFC 2606, RFC 6761): never a real address. */
const DOMAINES_RESERVES = /(^|\.)(example|invalid|test|localhost|example\.(com|net|org))$/i;

/** A portal address is configured when it names a host outside the reserved example names. */
export function portailConfigure(valeur: unknown): string {
  const texte = typeof valeur === 'string' ? valeur.trim() : '';
  const hote = texte
    .replace(/^[a-z][a-z0-9+.-]*:\/\//i, '')
    .split(/[/?#:]/)[0]
    .replace(/\.$/, '');
  if (!/^[a-z0-9-]+(\.[a-z0-9-]+)+$/i.test(hote) || DOMAINES_RESERVES.test(hote)) return '';
  return texte;
}

/** The maker's WhatsApp support number, or empty when none is set: no contact is then shown. */
export const WHATSAPP = numeroConfigure(produit.whatsappSupport);
/** The maker's web portal, or empty when none is set. */
export const PORTAIL = portailConfigure(produit.portail);
