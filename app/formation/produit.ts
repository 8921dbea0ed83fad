// The product's own words as the guidance screens print them, read once from produit.json.
import produit from '../../produit.json';
import { numeroConfigure } from '../commun/contacts';

export { numeroConfigure };

export const APPLICATION = produit.nom;
export const EDITEUR = produit.famille;
export const PREFIXE = produit.prefixe;
export const VERSION = produit.version;
export const SLOGAN = produit.slogan;
export const MANAGER = produit.responsable;
export const FINALITE = produit.finalite;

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
