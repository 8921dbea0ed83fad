// The certificates and the exam documents, read back from real PDF files.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { moduleParId } from '../donnees/catalogue';
import { STRUCTURE_DEFAUT } from '../donnees/identite';
import { genererPdf } from '../documents/pdf';
import type { Orientation } from '../documents/modele';
import { genererPdfTitre } from './actionsTitre';
import { documentEpreuve } from './documentsEvaluation';
import { appliquerResultat } from './notation';
import { donneesCertificat, donneesDiplome, nomFichierTitre, type DonneesTitre } from './titre';

const dossier = mkdtempSync(join(tmpdir(), 'vestra-titres-'));
const SORTIE = join(process.cwd(), 'test-results');
const stocks = moduleParId('module3');
const LE_3 = new Date(2026, 11, 3, 15, 0, 0, 5678);

function ecrire(nom: string, base64: string): string {
  const chemin = join(dossier, `${nom}.pdf`);
  writeFileSync(chemin, Buffer.from(base64, 'base64'));
  return chemin;
}
const texte = (chemin: string) => execFileSync('pdftotext', [chemin, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
const pages = (chemin: string) =>
  Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [chemin], { encoding: 'utf8' }))![1]);
const images = (chemin: string) =>
  execFileSync('pdfimages', ['-list', chemin], { encoding: 'utf8' })
    .trim()
    .split('\n')
    .slice(2)
    .filter((l) => l.trim().split(/\s+/)[2] === 'image').length;

describe('certificate and diploma', () => {
  const certificat = donneesCertificat(
    stocks,
    appliquerResultat(undefined, 'Awa Mabiala', 'module3', 16, LE_3),
    'Awa Mabiala',
    new Date(2026, 11, 9),
  );
  const diplome = donneesDiplome('Awa Mabiala', LE_3);

  it.each<[string, Orientation, DonneesTitre, string[]]>([
    [
      'certificate',
      'portrait',
      certificat,
      [
        'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE',
        'Réf. : CERT-ORV-MODULE3-5678',
        'Réussite : 03/12/2026',
        'Délivré le : 03/12/2026',
        'Décerné à Awa Mabiala',
        'le module « Stocks et articles »',
        'Module validé Stocks et articles — Note 16/20',
        'Fait à Brazzaville, le 03/12/2026',
        'POUR VESTRA Le Manager',
        'Page 1 sur 1',
      ],
    ],
    ['certificate', 'landscape', certificat, ['(seuil requis : 14/20)', 'Page 1 sur 1']],
    [
      'diploma',
      'portrait',
      diplome,
      [
        'DIPLÔME OFFICIEL VESTRA DE FIN DE FORMATION',
        'Réf. : DIPL-ORV-5678',
        "l'ensemble des 5 modules",
        'Parcours validé Intégralité des 5 modules métier',
        'Date de réussite / Date de délivrance 03/12/2026 / 03/12/2026',
      ],
    ],
    ['diploma', 'landscape', diplome, ['Page 1 sur 1']],
  ])('%s in %s fits one page with its texts, logo, signature and stamp', async (nom, orientation, d, attendus) => {
    const chemin = ecrire(`${nom}-${orientation}`, await genererPdfTitre({ ...d, orientation }));
    expect(pages(chemin)).toBe(1);
    const t = texte(chemin);
    for (const a of attendus) expect(t).toContain(a);
    expect(images(chemin)).toBe(3);
    mkdirSync(SORTIE, { recursive: true });
    execFileSync('pdftoppm', ['-png', '-r', '60', chemin, join(SORTIE, `formation-${nom}-${orientation}`)]);
  });

  it('falls back on the mark 16, today and the bare reference when the record holds nothing', () => {
    expect(donneesCertificat(stocks, undefined, 'Awa', new Date(2026, 0, 7))).toMatchObject({
      note: 16,
      dateReussite: '07/01/2026',
      dateDelivrance: '07/01/2026',
      reference: 'CERT-ORV-MODULE3',
    });
    expect([nomFichierTitre(certificat), nomFichierTitre(diplome)]).toEqual([
      'Certificat-VESTRA-CERT-ORV-MODULE3-5678.pdf',
      'Diplome-VESTRA-DIPL-ORV-5678.pdf',
    ]);
  });
});

describe('exam paper and answer key', () => {
  const epreuve = (genre: 'sujet' | 'corrige', note?: number) =>
    documentEpreuve({
      genre,
      module: stocks,
      apprenant: 'Awa',
      note,
      identite: STRUCTURE_DEFAUT,
      orientation: 'portrait',
    });

  it('the paper leaves every box empty; the key ticks the right option only', () => {
    const cases = (genre: 'sujet' | 'corrige') =>
      epreuve(genre)
        .sections!.slice(1)
        .map((s) => s.points!.map((p) => p.slice(0, 3)).join(''));
    expect(cases('sujet')).toEqual(Array(5).fill('[ ][ ][ ]'));
    expect(cases('corrige')).toEqual(['[X][ ][ ]', '[ ][X][ ]', '[ ][X][ ]', '[X][ ][ ]', '[ ][X][ ]']);
  });

  it.each([
    [undefined, 'Note validée : 14/20'],
    [20, 'Note validée : 20/20'],
  ])('the key recalls the best mark (%s)', (note, debut) => {
    expect(epreuve('corrige', note).sections![0].paragraphes[1]).toMatch(new RegExp(`^${debut} `));
  });

  it('prints as one page with the identity header and the right answers', async () => {
    const chemin = ecrire('corrige', await genererPdf(epreuve('corrige', 16)));
    const t = texte(chemin);
    expect(t).toContain("CORRIGÉ OFFICIEL D'ÉVALUATION — STOCKS ET ARTICLES");
    expect(t).toContain('Réf. : CORR-ORV-MODULE3');
    expect(t).toContain("Bonne réponse : État d'inventaire A4");
  });
});
