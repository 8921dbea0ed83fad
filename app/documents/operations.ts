// Page side of saving files, printing, sharing and opening WhatsApp: through the
// desktop host's command bridge when there is one, with the browser's own means otherwise.
import produit from '../../produit.json';
import { numeroConfigure } from '../commun/contacts';
import { base64VersOctets, octetsVersBase64ParEtapes } from '../commun/base64';
import { trouverPont, type Pont } from '../natif/pont';

export interface ResultatFichier {
  ok: boolean;
  chemin?: string;
  message: string;
}

export interface ResultatOperation {
  ok: boolean;
  message: string;
}

const texteErreur = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** Folder name under Documents: the product name without accents or unusual characters. */
export function dossierApplication(nom: string = produit.nom): string {
  const propre = nom
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9 _-]/g, '')
    .trim();
  return propre || 'VESTRA';
}

/** `contenu`: the bytes, or their base64 text. */
function telecharger(nomFichier: string, type: string, contenu: Uint8Array | string): ResultatFichier {
  try {
    const octets = typeof contenu === 'string' ? base64VersOctets(contenu) : contenu;
    const blob = new Blob([octets as BlobPart], { type });
    const url = URL.createObjectURL(blob);
    const lien = document.createElement('a');
    lien.href = url;
    lien.download = nomFichier;
    lien.rel = 'noopener';
    lien.style.display = 'none';
    document.body.appendChild(lien);
    lien.click();
    setTimeout(() => {
      URL.revokeObjectURL(url);
      lien.remove();
    }, 1500);
    return { ok: true, chemin: nomFichier, message: `Fichier « ${nomFichier} » téléchargé.` };
  } catch (e) {
    return { ok: false, message: `Échec du téléchargement : ${texteErreur(e)}` };
  }
}

/** Saves a file into the Documents folder through the host, or offers it as a download. */
export async function enregistrerFichier(
  nomFichier: string,
  type: string,
  contenuBase64: string,
  ouvrirApres = false,
): Promise<ResultatFichier> {
  const pont = trouverPont();
  if (!pont) return telecharger(nomFichier, type, contenuBase64);
  return confierAuPont(pont, nomFichier, contenuBase64, ouvrirApres);
}

/**
 * The same for content already held as bytes (large files): the browser downloads the
 * bytes as they are; the host needs them in base64, which the caller may have computed
 * off the main thread.
 */
export async function enregistrerOctets(
  nomFichier: string,
  type: string,
  contenu: { octets: Uint8Array; base64?: string },
): Promise<ResultatFichier> {
  const pont = trouverPont();
  if (!pont) return telecharger(nomFichier, type, contenu.octets);
  const base64 = contenu.base64 ?? (await octetsVersBase64ParEtapes(contenu.octets));
  return confierAuPont(pont, nomFichier, base64, false);
}

async function confierAuPont(
  pont: Pont,
  nomFichier: string,
  contenuBase64: string,
  ouvrirApres: boolean,
): Promise<ResultatFichier> {
  try {
    const chemin = String(
      (await pont.invoquer('enregistrer_fichier_local', {
        dossierApp: dossierApplication(),
        nomFichier,
        contenuBase64,
        ouvrirApres,
      })) ?? '',
    );
    return { ok: true, chemin, message: `Fichier enregistré dans : ${chemin}` };
  } catch (e) {
    return { ok: false, message: `Échec d'enregistrement Windows : ${texteErreur(e)}` };
  }
}

const attendre = (ms: number) => new Promise<void>((ok) => setTimeout(ok, ms));

function imprimerFenetre(): ResultatOperation {
  try {
    window.print();
  } catch {
    /* nothing more can be done */
  }
  return { ok: true, message: "Fenêtre d'impression ouverte." };
}

export interface TravailImpression {
  pdfBase64?: string;
  html: string;
  titre: string;
  orientation: 'portrait' | 'landscape';
}

/** Prints the HTML page from an invisible frame; the whole window when no frame can be used. */
export async function imprimerPage(travail: TravailImpression): Promise<ResultatOperation> {
  let cadre: HTMLIFrameElement;
  try {
    cadre = document.createElement('iframe');
    cadre.title = travail.titre;
    cadre.setAttribute('aria-hidden', 'true');
    cadre.tabIndex = -1;
    cadre.dataset.impressionVestra = travail.orientation;
    // No scripts in the printed page; same origin so this page can call its print().
    cadre.setAttribute('sandbox', 'allow-same-origin allow-modals');
    cadre.style.cssText = 'position:fixed;right:0;bottom:0;width:0;height:0;border:0;opacity:0;pointer-events:none';
    cadre.srcdoc = travail.html;
    document.body.appendChild(cadre);
  } catch {
    return imprimerFenetre();
  }
  setTimeout(() => cadre.remove(), 3000);
  await attendre(180);
  try {
    const fenetre = cadre.contentWindow;
    if (!fenetre) throw new Error('cadre');
    fenetre.focus();
    fenetre.print();
  } catch {
    return imprimerFenetre();
  }
  return { ok: true, message: "Aperçu d'impression A4 envoyé vers l'imprimante." };
}

/**
 * Click-to-chat address: the recipient's digits (the support number when none) and the
 * text. While the support number is a stand-in, no recipient is named: WhatsApp then
 * lets the user choose one, and nothing goes to a made-up number.
 */
export function lienWhatsApp(texte: string, numero?: string | null): string {
  let chiffres = String(numero ?? '').replace(/\D/g, '');
  if (!chiffres) chiffres = numeroConfigure(produit.whatsappSupport).replace(/\D/g, '');
  return `https://wa.me/${chiffres}?text=${encodeURIComponent(texte)}`;
}

export async function ouvrirWhatsApp(texte: string, numero?: string | null): Promise<ResultatOperation> {
  const url = lienWhatsApp(texte, numero);
  const pont = trouverPont();
  let ouvert = false;
  if (pont) {
    try {
      await pont.invoquer('ouvrir_url_externe', { url });
      ouvert = true;
    } catch {
      /* fall back to a window */
    }
  }
  if (!ouvert) {
    try {
      window.open(url, '_blank', 'noopener,noreferrer');
    } catch {
      /* blocked pop-up: nothing to add */
    }
  }
  return { ok: true, message: "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp." };
}

/** Desktop and browser share a file by saving it where the user can pick it up. */
export async function partagerFichier(
  nomFichier: string,
  type: string,
  contenuBase64: string,
  _titre?: string,
): Promise<ResultatFichier> {
  const r = await enregistrerFichier(nomFichier, type, contenuBase64, false);
  if (!r.ok) return r;
  return { ...r, message: `Fichier prêt à partager : ${r.chemin || nomFichier}` };
}
