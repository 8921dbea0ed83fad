// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { STRUCTURE_DEFAUT } from '../donnees/identite';
import { actionExporterPdf, actionImprimer } from './actions';
import { ficheVierge } from './modele';
import { moduleParId } from '../donnees/catalogue';
import {
  dossierApplication,
  enregistrerFichier,
  enregistrerOctets,
  imprimerPage,
  lienWhatsApp,
  ouvrirWhatsApp,
  partagerFichier,
} from './operations';
import type { Pont } from '../natif/pont';
import { base64VersOctets } from '../commun/base64';

const appels: { commande: string; args: Record<string, unknown> }[] = [];
const pont = (reponse: (commande: string) => unknown): Pont => ({
  async invoquer(commande, args) {
    appels.push({ commande, args: args ?? {} });
    const r = reponse(commande);
    if (r instanceof Error) throw r;
    return r;
  },
});

// The operations find the bridge the desktop window injects, as in the real page.
const globale = globalThis as { __VESTRA_PONT__?: Pont };
function definirPont(p: Pont): void {
  globale.__VESTRA_PONT__ = p;
}

beforeEach(() => {
  appels.length = 0;
});
afterEach(() => {
  delete globale.__VESTRA_PONT__;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('file save', () => {
  it.each([
    ['VESTRA Orvalis', 'VESTRA Orvalis'],
    ['Éléphant & Cie — été', 'Elephant  Cie  ete'],
    ['***', 'VESTRA'],
  ])('folder name of %s is %s', (nom, attendu) => {
    expect(dossierApplication(nom)).toBe(attendu);
  });

  it('hands the file to the host and reports the saved path', async () => {
    definirPont(pont(() => '/home/u/Documents/VESTRA Orvalis/a.pdf'));
    const r = await enregistrerFichier('a.pdf', 'application/pdf', 'JVBERi0=', true);
    expect(appels).toEqual([
      {
        commande: 'enregistrer_fichier_local',
        args: { dossierApp: 'VESTRA Orvalis', nomFichier: 'a.pdf', contenuBase64: 'JVBERi0=', ouvrirApres: true },
      },
    ]);
    expect(r).toEqual({
      ok: true,
      chemin: '/home/u/Documents/VESTRA Orvalis/a.pdf',
      message: 'Fichier enregistré dans : /home/u/Documents/VESTRA Orvalis/a.pdf',
    });
  });

  it("reports the host's error text", async () => {
    definirPont(pont(() => new Error('Écriture fichier impossible : disque plein')));
    expect(await enregistrerFichier('a.pdf', 'application/pdf', 'AA==')).toEqual({
      ok: false,
      message: "Échec d'enregistrement Windows : Écriture fichier impossible : disque plein",
    });
  });

  it('offers a download without a host, and releases the link 1.5 s later', async () => {
    vi.useFakeTimers();
    const creer = vi.fn(() => 'blob:x');
    const liberer = vi.fn();
    Object.assign(URL, { createObjectURL: creer, revokeObjectURL: liberer });
    const clics: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clics.push(this.download);
    });
    const r = await enregistrerFichier('rapport.pdf', 'application/pdf', 'JVBERi0=');
    expect(r).toEqual({ ok: true, chemin: 'rapport.pdf', message: 'Fichier « rapport.pdf » téléchargé.' });
    expect(clics).toEqual(['rapport.pdf']);
    expect(liberer).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1500);
    expect(liberer).toHaveBeenCalledWith('blob:x');
  });

  it('reports a download failure', async () => {
    const r = await enregistrerFichier('x.pdf', 'application/pdf', '@@pas du base64@@');
    expect(r.ok).toBe(false);
    expect(r.message).toMatch(/^Échec du téléchargement : /);
  });

  it('hands bytes to the host in base64 (several megabytes whole), or the base64 already made', async () => {
    definirPont(pont(() => '/d/paquet.json'));
    const octets = Uint8Array.from({ length: 3_000_001 }, (_, i) => (i * 7 + 3) % 256);
    expect((await enregistrerOctets('paquet.json', 'application/json', { octets })).ok).toBe(true);
    // Compared as bytes: a deep comparison of three million elements takes minutes on a busy machine.
    expect(Buffer.compare(base64VersOctets(String(appels[0].args.contenuBase64)), octets)).toBe(0);
    expect(appels[0].args.ouvrirApres).toBe(false);
    await enregistrerOctets('s.json', 'application/json', { octets, base64: 'AA==' });
    expect(appels[1].args.contenuBase64).toBe('AA==');
  });

  it('decodes base64 with line breaks', () => {
    expect([...base64VersOctets('QU\nJD')]).toEqual([65, 66, 67]);
  });

  it('shares by saving, and says where the file is', async () => {
    definirPont(pont(() => 'C:\\Users\\a\\Documents\\VESTRA Orvalis\\l.pdf'));
    expect((await partagerFichier('l.pdf', 'application/pdf', 'AA==', 'Liste')).message).toBe(
      'Fichier prêt à partager : C:\\Users\\a\\Documents\\VESTRA Orvalis\\l.pdf',
    );
    expect(appels[0].args.ouvrirApres).toBe(false);
    definirPont(pont(() => new Error('refus')));
    expect((await partagerFichier('l.pdf', 'application/pdf', 'AA==')).message).toBe(
      "Échec d'enregistrement Windows : refus",
    );
  });
});

describe('PDF export messages', () => {
  const doc = ficheVierge(moduleParId('module1'), STRUCTURE_DEFAUT, 'landscape');
  it('adds the orientation label to the save message, or says what failed', async () => {
    definirPont(pont(() => '/d/f.pdf'));
    expect(await actionExporterPdf(doc, 'f')).toBe('Fichier enregistré dans : /d/f.pdf (Paysage (A4 horizontal))');
    expect(appels[0].args.nomFichier).toBe('f.pdf');
    definirPont(pont(() => new Error('disque plein')));
    expect(await actionExporterPdf(doc, 'f.pdf')).toBe(
      "Échec d'enregistrement Windows : disque plein (Paysage (A4 horizontal))",
    );
  });
  it('saves the PDF without a damaged stored logo, and says so', async () => {
    definirPont(pont(() => '/d/f.pdf'));
    const casse = ficheVierge(
      moduleParId('module1'),
      { ...STRUCTURE_DEFAUT, afficherLogo: true, logoDataUrl: 'data:image/png;base64,AAAA' },
      'portrait',
    );
    const message = await actionExporterPdf(casse, 'f.pdf');
    expect(message).toContain('est illisible : le document a été produit sans lui.');
    expect(appels.map((a) => a.commande)).toEqual(['enregistrer_fichier_local']);
  });
});

describe('print', () => {
  it('prints the page from a hidden frame, then removes it', async () => {
    vi.useFakeTimers();
    const attente = imprimerPage({ html: '<p>x</p>', titre: 'T', orientation: 'portrait' });
    const cadre = document.querySelector('iframe')!;
    expect(cadre.srcdoc).toBe('<p>x</p>');
    const imprime = vi.fn();
    Object.defineProperty(cadre.contentWindow!, 'print', { value: imprime, configurable: true });
    await vi.advanceTimersByTimeAsync(180);
    expect((await attente).message).toBe("Aperçu d'impression A4 envoyé vers l'imprimante.");
    expect(imprime).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(3000);
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('falls back to the whole window when the frame cannot print', async () => {
    vi.useFakeTimers();
    const fenetre = vi.spyOn(window, 'print').mockImplementation(() => {});
    const attente = imprimerPage({ html: '<p>x</p>', titre: 'T', orientation: 'portrait' });
    Object.defineProperty(document.querySelector('iframe')!.contentWindow!, 'print', {
      value: () => {
        throw new Error('bloqué');
      },
      configurable: true,
    });
    await vi.advanceTimersByTimeAsync(180);
    expect((await attente).message).toBe("Fenêtre d'impression ouverte.");
    expect(fenetre).toHaveBeenCalledTimes(1);
  });

  it('adds the orientation label to the print message', async () => {
    vi.useFakeTimers();
    vi.spyOn(window, 'print').mockImplementation(() => {});
    const m = actionImprimer(ficheVierge(moduleParId('module1'), STRUCTURE_DEFAUT, 'portrait'));
    await vi.advanceTimersByTimeAsync(4000);
    expect(await m).toBe("Aperçu d'impression A4 envoyé vers l'imprimante. (Portrait (A4 vertical))");
  });
});

describe('WhatsApp link', () => {
  it.each([
    ['Bonjour & merci ?', '+242 06 512 34 78', 'https://wa.me/242065123478?text=Bonjour%20%26%20merci%20%3F'],
    // The shipped support number is a stand-in: no recipient is named rather than a made-up one.
    ['x', 'pas de chiffres', 'https://wa.me/?text=x'],
    ['x', undefined, 'https://wa.me/?text=x'],
  ])('%s to %s', (texte, numero, attendu) => {
    expect(lienWhatsApp(texte, numero)).toBe(attendu);
  });

  it('opens through the host, or in a new window without opener when the host refuses', async () => {
    const ouvrir = vi.spyOn(window, 'open').mockImplementation(() => null);
    definirPont(pont(() => undefined));
    const r = await ouvrirWhatsApp('Salut', '+242 01');
    expect(appels).toEqual([{ commande: 'ouvrir_url_externe', args: { url: 'https://wa.me/24201?text=Salut' } }]);
    expect(ouvrir).not.toHaveBeenCalled();
    expect(r).toEqual({
      ok: true,
      message: "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.",
    });
    definirPont(pont(() => new Error('refus')));
    expect((await ouvrirWhatsApp('Salut')).ok).toBe(true);
    expect(ouvrir).toHaveBeenCalledWith('https://wa.me/?text=Salut', '_blank', 'noopener,noreferrer');
  });
});

describe('opérations de documents à travers le pont', () => {
  it('enregistrement et lien WhatsApp appellent les commandes natives', async () => {
    const appels: Array<[string, Record<string, unknown>]> = [];
    globale.__VESTRA_PONT__ = {
      invoquer: async (commande: string, args: Record<string, unknown>) => {
        appels.push([commande, args]);
        if (commande === 'enregistrer_fichier_local' && args.contenuBase64 === 'QU*D')
          throw new Error('Caractère base64 invalide');
        return commande === 'enregistrer_fichier_local' ? '/d/VESTRA Orvalis/f.pdf' : null;
      },
    };
    const ok = await enregistrerFichier('f.pdf', 'application/pdf', 'QUJD', true);
    expect(ok).toEqual({
      ok: true,
      chemin: '/d/VESTRA Orvalis/f.pdf',
      message: 'Fichier enregistré dans : /d/VESTRA Orvalis/f.pdf',
    });
    expect(appels[0]).toEqual([
      'enregistrer_fichier_local',
      { dossierApp: 'VESTRA Orvalis', nomFichier: 'f.pdf', contenuBase64: 'QUJD', ouvrirApres: true },
    ]);
    const ko = await enregistrerFichier('f.pdf', 'application/pdf', 'QU*D');
    expect(ko).toEqual({ ok: false, message: "Échec d'enregistrement Windows : Caractère base64 invalide" });

    const ouvrir = vi.fn();
    vi.stubGlobal('open', ouvrir);
    await ouvrirWhatsApp('Bonjour !', '+242 06 111');
    expect(appels[2]).toEqual(['ouvrir_url_externe', { url: 'https://wa.me/24206111?text=Bonjour%20!' }]);
    expect(ouvrir).not.toHaveBeenCalled();
  });
});
