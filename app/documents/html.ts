// The A4 document as one self-contained HTML page for the platform's print path.
import { MARGES_ECRAN, type AlignementEffectif, type AlignH } from './alignement';
import { colonnesChiffrees, insecables } from './chiffres';
import { profilPage, type DocumentA4, type SectionDocument } from './modele';

export function echapperHtml(texte: unknown): string {
  return String(texte ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

const MOTIF_IMAGE = /^data:image\/(png|jpe?g|gif|webp|bmp|svg\+xml);base64,[A-Za-z0-9+/]+={0,2}$/i;

/** An image data URL fit to be placed in an attribute, or null: anything else (a remote
 * address, script, markup) never reaches the page. */
export function imageSure(url: string | null | undefined): string | null {
  if (typeof url !== 'string') return null;
  const u = url.replace(/\s+/g, '');
  return MOTIF_IMAGE.test(u) ? u : null;
}

const NAVY = '#1D3F91';
const OR = '#E8A808';

/** Rows per preview page when the document is a bare table (the preview cuts there too). */
export const LIGNES_PAR_PAGE = { portrait: 18, landscape: 12 } as const;

export function tientSurUnePage(doc: DocumentA4): boolean {
  if ((doc.pairesFiche?.length ?? 0) > 0 || (doc.sections?.length ?? 0) > 0) return true;
  return doc.lignes.length <= LIGNES_PAR_PAGE[doc.orientation];
}

const lignesTexte = (t: string) => echapperHtml(insecables(t)).replace(/\r?\n/g, '<br>');
/** A cell's text as drawn: amounts held on one line. */
const texteCellule = (t: string) => echapperHtml(insecables(t));

function styleCellule(
  a: AlignementEffectif | undefined,
  repli: AlignH | undefined,
  densite: DocumentA4['densiteTableau'],
): string {
  const h = a?.h ?? repli ?? 'left';
  const v = a?.v ?? 'middle';
  const m = MARGES_ECRAN[a?.pad ?? densite ?? 'normal'] ?? MARGES_ECRAN.normal;
  return `text-align:${h};vertical-align:${v};padding:${m.v}px ${m.h}px`;
}

function tableau(doc: DocumentA4): string {
  if (doc.entetes.length === 0) return '';
  // Figures never wrap: their columns take the width of their widest value.
  const chiffres = colonnesChiffrees(doc);
  const classe = (i: number) => (chiffres[i] ? ' class="nb"' : '');
  const ent = doc.entetes
    .map(
      (e, i) =>
        `<th style="${styleCellule(doc.alignementsEntetes[i], doc.alignements[i], doc.densiteTableau)}">${echapperHtml(e)}</th>`,
    )
    .join('');
  const corps = doc.lignes
    .map(
      (ligne, r) =>
        `<tr>${ligne
          .map(
            (c, i) =>
              `<td${classe(i)} style="${styleCellule(doc.alignementsCellules[r]?.[i], doc.alignements[i], doc.densiteTableau)}">${texteCellule(c)}</td>`,
          )
          .join('')}</tr>`,
    )
    .join('');
  const totaux = doc.ligneTotaux
    ? `<tr class="totaux">${doc.ligneTotaux
        .map(
          (c, i) =>
            `<td${classe(i)} style="${styleCellule(undefined, doc.alignements[i], doc.densiteTableau)}">${texteCellule(c)}</td>`,
        )
        .join('')}</tr>`
    : '';
  return `<table class="donnees"><thead><tr>${ent}</tr></thead><tbody>${corps}${totaux}</tbody></table>`;
}

function section(s: SectionDocument): string {
  const cadre = s.encadre === 'juridique' ? ' juridique' : s.encadre === 'simple' ? ' simple' : '';
  const paragraphes = (s.paragraphes ?? []).map((p) => `<p>${lignesTexte(p)}</p>`).join('');
  const points = s.points?.length ? `<ul>${s.points.map((p) => `<li>${texteCellule(p)}</li>`).join('')}</ul>` : '';
  const t =
    s.tableau && s.tableau.entetes.length
      ? `<table class="donnees section-table"><thead><tr>${s.tableau.entetes.map((e) => `<th>${echapperHtml(e)}</th>`).join('')}</tr></thead>` +
        `<tbody>${s.tableau.lignes.map((l) => `<tr>${l.map((c) => `<td>${texteCellule(c)}</td>`).join('')}</tr>`).join('')}</tbody></table>`
      : '';
  return `<section class="section${cadre}"><h2>${echapperHtml(s.titre)}</h2>${paragraphes}${points}${t}</section>`;
}

function signature(doc: DocumentA4): string {
  const s = doc.structure;
  const sig = s.apposerSignature ? imageSure(s.signatureDataUrl) : null;
  const cachet = s.apposerCachet ? imageSure(s.cachetDataUrl) : null;
  const images =
    sig || cachet
      ? `<div class="images">${sig ? `<img class="sig" alt="" src="${echapperHtml(sig)}">` : ''}` +
        `${cachet ? `<img class="cachet" alt="" src="${echapperHtml(cachet)}">` : ''}</div><div class="note">Signature importée</div>`
      : '<div class="vide">Signature et cachet</div>';
  const nom = [s.signataireTitre, s.signataireNom]
    .map((x) => (x ?? '').trim())
    .filter(Boolean)
    .join(' ');
  return (
    `<div class="signature"><div>Fait à ${echapperHtml(s.villeSignature?.trim() || '________')}, le ${echapperHtml(doc.dateDocument)}</div>` +
    `<div class="fonction">${echapperHtml(s.signataireFonction?.trim() || 'Le Responsable')}</div>${images}` +
    `${nom ? `<div class="nom">${echapperHtml(nom)}</div>` : ''}</div>`
  );
}

export function documentHtml(doc: DocumentA4): string {
  const profil = profilPage(doc.orientation);
  const paysage = doc.orientation === 'landscape';
  const format = paysage ? 'A4 Paysage' : 'A4 Portrait';
  const s = doc.structure;
  const logo = s.afficherLogo ? imageSure(s.logoDataUrl) : null;
  const droite = [
    ...(s.mentionsDroite ? [lignesTexte(s.mentionsDroite)] : []),
    ...(doc.reference ? [`Réf. : ${echapperHtml(doc.reference)}`] : []),
    `Date : ${echapperHtml(doc.dateDocument)}`,
  ].join('<br>');
  const boites = (doc.pairesFiche ?? [])
    .map(
      (p) =>
        `<div class="boite${p.estMontant ? ' montant' : ''}${p.pleineLargeur ? ' pleine' : ''}">` +
        `<div class="lib">${echapperHtml(p.libelle)}</div><div class="val">${lignesTexte(p.valeur)}</div></div>`,
    )
    .join('');
  const unePage = tientSurUnePage(doc);
  // Several printed pages: the page box numbers them; the closing line then names the format only.
  const regleNumeros = unePage
    ? ''
    : `@bottom-right{content:"${format} · Page " counter(page) " sur " counter(pages);font-size:9px;color:#5A6070}`;
  return (
    `<!DOCTYPE html>
<html lang="fr"><head><meta charset="utf-8"><title>${echapperHtml(doc.titre)}</title>
<style>
@page{size:A4 ${paysage ? 'landscape' : 'portrait'};margin:${profil.margeHtmlMm}mm;${regleNumeros}}
*{box-sizing:border-box}
html,body{margin:0;padding:0;background:#fff}
body{font-family:Inter,Arial,sans-serif;color:#111318;font-size:${paysage ? 11 : 12}px;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.bande{display:flex;height:5px}.bande .n{width:74%;background:${NAVY}}.bande .o{flex:1;background:${OR}}
.entete{display:grid;grid-template-columns:1fr 120px 1fr;gap:10px;align-items:start;padding:10px 0 8px;border-bottom:2px solid ${NAVY}}
.entete .org{font-weight:700;color:${NAVY};font-size:14px}
.entete .logo{text-align:center}.entete .logo img{max-height:54px;max-width:110px}
.entete .droite{text-align:right;color:#334155;font-size:11px;line-height:1.4}
h1{text-transform:uppercase;text-align:center;color:${NAVY};font-size:18px;margin:16px 0 12px}
.boites{display:grid;grid-template-columns:repeat(${paysage ? 3 : 2},1fr);gap:8px;margin-bottom:10px}
.boite{border:1px solid #CBD5E1;background:#F8FAFC;padding:6px 8px;border-radius:4px;break-inside:avoid}
.boite.pleine{grid-column:1/-1}
.boite .lib{font-variant:small-caps;font-size:10px;color:#475569;font-weight:700;margin-bottom:2px}
.boite .val{font-size:13px}
.boite.montant{background:#EEF2FF}.boite.montant .val{font-weight:700;color:${NAVY};text-align:right}
table.donnees{width:100%;border-collapse:collapse;margin:6px 0 10px}
table.donnees th{background:${NAVY};color:#fff;font-weight:700;border:1px solid #64748B}
table.donnees td{border:1px solid #94A3B8}
table.donnees td.nb{white-space:nowrap}
.boite.montant .val{white-space:nowrap}
table.donnees thead{display:table-header-group}
table.donnees tr{break-inside:avoid;page-break-inside:avoid}
table.donnees tbody tr:nth-child(even){background:#F8FAFC}
table.donnees tr.totaux{background:#E4E7EC;font-weight:700}
.section-table th,.section-table td{padding:5px 6px;text-align:left}
.section{margin:4px 0 10px}.section h2{font-size:14px;color:${NAVY};margin:0 0 4px}.section p{margin:0 0 4px;line-height:1.35}
.section.simple{border:1px solid #CBD5E1;background:#F8FAFC;padding:8px 10px}
.section.juridique{border:1px solid ${OR};background:#FFFBEB;padding:8px 10px}
.lettres{border:1px solid ${NAVY};background:#EEF2FF;padding:8px 10px;margin:8px 0}
.lettres b{color:${NAVY}}.lettres strong{color:#111318}
.signature{width:270px;margin:22px 0 0 auto;text-align:center;break-inside:avoid;page-break-inside:avoid}
.signature .fonction{font-weight:700;margin:6px 0 8px}
.signature .images{display:flex;justify-content:center;gap:8px;align-items:center}
.signature .sig{max-height:66px;max-width:130px}.signature .cachet{max-height:76px;max-width:76px}
.signature .note{font-size:9px;font-style:italic;color:#64748B}
.signature .vide{color:#5A6070;font-size:10px;padding:18px 0 40px}
.signature .nom{font-weight:700;color:${NAVY}}
.pied{display:flex;justify-content:space-between;margin-top:18px;font-size:9px;color:#5A6070}
</style></head><body>
<div class="bande"><div class="n"></div><div class="o"></div></div>
<header class="entete"><div class="org">${echapperHtml(s.nomOrganisme)}</div>` +
    `<div class="logo">${logo ? `<img alt="" src="${echapperHtml(logo)}">` : ''}</div><div class="droite">${droite}</div></header>
<h1>${echapperHtml(doc.titre)}</h1>
${boites ? `<div class="boites">${boites}</div>` : ''}${tableau(doc)}${(doc.sections ?? []).map(section).join('')}` +
    `${doc.mentionSommeEnLettres ? `<div class="lettres"><b>Arrêté le présent document à la somme de :</b> <strong>${echapperHtml(doc.mentionSommeEnLettres)}.</strong></div>` : ''}` +
    `${doc.signable ? signature(doc) : ''}
<footer class="pied"><span></span><span>${format}${unePage ? ' · Page 1 sur 1' : ''}</span></footer>
</body></html>`
  );
}
