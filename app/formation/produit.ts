// The product's own words as the guidance screens print them, read once from produit.json.
import produit from '../../produit.json';

export const APPLICATION = produit.nom;
export const EDITEUR = produit.famille;
export const PREFIXE = produit.prefixe;
export const VERSION = produit.version;
export const SLOGAN = produit.slogan;
export const WHATSAPP = produit.whatsappSupport;
export const MANAGER = produit.responsable;
export const PORTAIL = produit.portail;
export const FINALITE = produit.finalite;
