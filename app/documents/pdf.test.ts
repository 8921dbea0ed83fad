// Reads the real PDF files back with poppler's tools.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { CLIENTS_EXEMPLE, evaluerCalcules, moduleParId } from '../donnees/catalogue';
import { STRUCTURE_DEFAUT } from '../donnees/identite';
import { construireDocument, ficheVierge, titreFiche, titreListe, type DocumentA4 } from './modele';
import { AVIS_IMAGE_ILLISIBLE, genererPdf, genererPdfAvecAvis } from './pdf';
import { rangeesBoites, tailleTexteTableau, definitionPdf } from './pdfDefinition';

const ventes = moduleParId('module1');
const dossier = mkdtempSync(join(tmpdir(), 'vestra-pdf-'));
const SORTIE = join(process.cwd(), 'test-results');
const structure = {
  ...STRUCTURE_DEFAUT,
  nomOrganisme: 'ÉTABLISSEMENTS À ÇA VA',
  niveaux: ['Direction commerciale'],
  mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
  signataireTitre: 'M.',
  signataireNom: 'Ngoma',
};

// Client names as customers give them: long enough to wrap over several lines in a narrow column.
const CLIENTS = CLIENTS_EXEMPLE.map((c) => `${c} (Brazzaville)`);
const vente = (i: number) =>
  evaluerCalcules(ventes, {
    id: `id-${i}`,
    numero: `VTE-2026-${String(i).padStart(4, '0')}`,
    date_vente: '12/12/2026',
    client_nom: CLIENTS[i % 3],
    designation: 'Lot standard A',
    quantite: 18,
    prix_unitaire: 12500,
    montant_verse: 45000,
    mode_reglement: 'Espèces',
    statut: 'Actif',
    observations: 'RAS',
  });

async function ecrire(nom: string, doc: DocumentA4): Promise<string> {
  const chemin = join(dossier, `${nom}.pdf`);
  writeFileSync(chemin, Buffer.from(await genererPdf(doc), 'base64'));
  return chemin;
}
const texte = (chemin: string) => execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
const pages = (chemin: string) =>
  texte(chemin)
    .split('\f')
    .filter((p) => p.trim() !== '');
function apercu(chemin: string, nom: string): void {
  mkdirSync(SORTIE, { recursive: true });
  execFileSync('pdftoppm', ['-png', '-r', '60', chemin, join(SORTIE, nom)]);
}

describe('PDF output', () => {
  it('spreads a 40-sale portrait list over 3 pages with the heading on each and numbered footers', async () => {
    const fiches = Array.from({ length: 40 }, (_, i) => vente(i + 1));
    const doc = construireDocument(fiches, titreListe(ventes), 'portrait', 'liste', ventes, 'FCFA', structure);
    const chemin = await ecrire('liste-40', doc);
    apercu(chemin, 'pdf-liste-40-portrait');
    const p = pages(chemin);
    expect(p).toHaveLength(3);
    p.forEach((page, i) => {
      expect(page).toContain(`A4 Portrait · Page ${i + 1} sur 3`);
      expect(page).toMatch(/Numéro de vente\s+Date\s+Client\s+Montant total\s+Reste à payer\s+Statut/);
    });
    // Every row is whole on one page: each number appears exactly once in the file, and
    // each page holds the last wrapped line of every client name it starts (a row cut
    // in two would leave "(Brazzaville)" to the next page).
    const tout = p.join('\n');
    for (let i = 1; i <= 40; i++) expect(tout.split(`VTE-2026-${String(i).padStart(4, '0')}`)).toHaveLength(2);
    for (const page of p) expect(page.split('(Brazzaville)').length).toBe(page.split('VTE-2026-').length);
    expect(p[2]).toContain('TOTAL (40)');
    expect(p[2]).toContain('9 000 000 FCFA');
    expect(p[0]).toContain('ÉTABLISSEMENTS À ÇA VA');
  });

  it('keeps every amount of a list on one line, in both orientations', async () => {
    const fiches = [160000, 159999, 84500, 1].map((q, i) =>
      evaluerCalcules(ventes, { ...vente(i + 1), quantite: q, montant_verse: i === 1 ? 1999987500 : 0 }),
    );
    for (const o of ['portrait', 'landscape'] as const) {
      const doc = construireDocument(fiches, titreListe(ventes), o, 'liste', ventes, 'FCFA', structure);
      const chemin = await ecrire(`liste-milliards-${o}`, doc);
      apercu(chemin, `pdf-liste-milliards-${o}`);
      const lignes = texte(chemin)
        .split('\n')
        .map((l) => l.replace(/\s+/g, ' '));
      const montants = [...doc.lignes.flat(), ...(doc.ligneTotaux ?? [])].filter((c) => / FCFA$/.test(c));
      expect(montants).toContain('2 000 000 000 FCFA');
      expect(montants).toContain('5 056 250 000 FCFA');
      for (const m of montants)
        expect(
          lignes.some((l) => l.includes(m)),
          `${m} (${o})`,
        ).toBe(true);
    }
  });

  it('embeds the four Roboto files and keeps accented capitals', async () => {
    const doc: DocumentA4 = {
      ...ficheVierge(ventes, structure, 'portrait'),
      signable: true,
      sections: [{ titre: 'À noter', paragraphes: ['Ça marche. ÉÀÇ'], points: ['Élément'], encadre: 'juridique' }],
    };
    doc.structure = { ...doc.structure, signataireFonction: 'Le Gérant' };
    const def = definitionPdf(doc);
    def.content.push({ text: 'italique', italics: true }, { text: 'gras italique', italics: true, bold: true });
    const { rendreBase64, preparerEcrivain } = await import('./rendu');
    const ecrivain = preparerEcrivain(await import('pdfmake/build/pdfmake'), await import('pdfmake/build/vfs_fonts'));
    const b64 = await ecrivain.createPdf(def).getBase64();
    expect(typeof rendreBase64).toBe('function');
    const chemin = join(dossier, 'polices.pdf');
    writeFileSync(chemin, Buffer.from(b64, 'base64'));
    const polices = execFileSync('pdffonts', [chemin], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
    const noms = polices.map((l) => l.split(/\s+/)[0].replace(/^[A-Z]{6}\+/, '')).sort();
    expect(noms).toEqual(['Roboto-Italic', 'Roboto-Medium', 'Roboto-MediumItalic', 'Roboto-Regular']);
    for (const l of polices) expect(l).toMatch(/\byes\s+yes\s+yes\b/);
    const t = texte(chemin);
    for (const c of ['ÉTABLISSEMENTS À ÇA VA', 'Ça marche. ÉÀÇ', 'Élément']) expect(t).toContain(c);
  });

  it('states a sale sheet in words and lays its boxes out in pairs', async () => {
    const doc = construireDocument([vente(7)], titreFiche(ventes), 'portrait', 'fiche', ventes, 'FCFA', structure);
    const chemin = await ecrire('fiche', doc);
    apercu(chemin, 'pdf-fiche-vente');
    const t = texte(chemin).replace(/\s+/g, ' ');
    expect(t).toContain('Arrêté le présent document à la somme de : Deux cent vingt-cinq mille francs CFA.');
    expect(t).toContain('VENTES ET FACTURATION');
    expect(t).toContain('Réf. : VTE-2026-0007');
    expect(t).toContain('Fait à Brazzaville, le');
    expect(t).toContain('M. Ngoma');
    expect(t).toContain('A4 Portrait · Page 1 sur 1');
  });

  it('prints the blank form in landscape with its numbered rows', async () => {
    const chemin = await ecrire('vierge', ficheVierge(ventes, structure, 'landscape'));
    apercu(chemin, 'pdf-fiche-vierge');
    const p = pages(chemin);
    expect(p).toHaveLength(1);
    expect(p[0]).toMatch(/Repère\s+Numéro de\s+Date\s+Client/);
    expect(p[0]).toMatch(/\b10\s+\[\s*\]/);
    expect(p[0]).toContain('A4 Paysage · Page 1 sur 1');
  });

  it('draws the logo, the signature and the stamp from stored images', async () => {
    const png =
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGOQtZ8IRwzEcQB6Iw7R/F7reQAAAABJRU5ErkJggg==';
    const s = {
      ...structure,
      afficherLogo: true,
      logoDataUrl: png,
      apposerSignature: true,
      signatureDataUrl: png,
      apposerCachet: true,
      cachetDataUrl: png,
    };
    const chemin = await ecrire(
      'images',
      construireDocument([vente(1)], titreFiche(ventes), 'portrait', 'fiche', ventes, 'FCFA', s),
    );
    const images = execFileSync('pdfimages', ['-list', chemin], { encoding: 'utf8' })
      .split('\n')
      .slice(2)
      .filter(Boolean);
    expect(images).toHaveLength(3);
    expect(
      (
        await genererPdfAvecAvis(
          construireDocument([vente(1)], titreFiche(ventes), 'portrait', 'fiche', ventes, 'FCFA', s),
        )
      ).avis,
    ).toBeNull();
    expect(texte(chemin)).toContain('Signature importée');
    expect(texte(chemin)).not.toContain('Signature et cachet');
  });

  it.each([
    ['not a PNG at all', 'data:image/png;base64,AAAA'],
    ['a PNG cut after its signature', 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA'],
    ['a JPEG that is text', `data:image/jpeg;base64,${btoa('bonjour')}`],
  ])('still writes the document, without the picture, when the stored logo is %s', async (_cas, logo) => {
    const doc = ficheVierge(ventes, { ...structure, afficherLogo: true, logoDataUrl: logo }, 'portrait');
    expect((await genererPdfAvecAvis(doc)).avis).toBe(AVIS_IMAGE_ILLISIBLE);
    const chemin = await ecrire(`logo-abime-${logo.length}`, doc);
    expect(
      execFileSync('pdfimages', ['-list', chemin], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean),
    ).toEqual([]);
    expect(texte(chemin)).toContain('ÉTABLISSEMENTS À ÇA VA');
  });
});

describe('PDF layout rules', () => {
  it.each([
    ['landscape', 9, 8],
    ['landscape', 8, 8],
    ['landscape', 7, 8.5],
    ['portrait', 6, 8.2],
    ['portrait', 5, 9],
  ] as const)('%s with %i columns uses %s pt', (o, n, attendu) => {
    expect(tailleTexteTableau(o, n)).toBe(attendu);
  });

  it('shows 7 short fields in portrait as 4 rows, the last one alone', () => {
    const p = (pleineLargeur = false) => ({ libelle: 'L', valeur: 'v', estMontant: false, pleineLargeur });
    expect(
      rangeesBoites(
        Array.from({ length: 7 }, () => p()),
        2,
      ).map((r) => r.length),
    ).toEqual([2, 2, 2, 1]);
    expect(rangeesBoites([p(), p(true), p(), p(), p()], 3).map((r) => r.length)).toEqual([1, 1, 3]);
    const def = definitionPdf({
      ...ficheVierge(ventes, structure, 'portrait'),
      entetes: [],
      lignes: [],
      pairesFiche: Array.from({ length: 7 }, () => p()),
    });
    const rangees = def.content.filter((n: { columns?: unknown[]; columnGap?: number }) => n.columnGap === 8);
    expect(rangees).toHaveLength(4);
    expect(rangees[3].columns[1]).toEqual({ width: '*', text: '' });
  });

  it('keeps the header on three columns without a logo', () => {
    const def = definitionPdf(ficheVierge(ventes, structure, 'portrait'));
    const entete = def.content.find((n: { columnGap?: number }) => n.columnGap === 10);
    expect(entete.columns).toHaveLength(3);
    expect(entete.columns[1]).toEqual({ width: 108, text: '' });
  });
});
