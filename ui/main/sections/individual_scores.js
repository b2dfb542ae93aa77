// ---- Individual scores.
const refreshIndivScores = () => refreshTable({
  command: "fetch_indiv_scores", bodyId: "indiv-scores-body",
  cells: (row) => [row.contestant_name, row.contestant, row.class_name, row.class_id, row.placing,
    row.placing_score, row.reasons_score, row.total_score]
});
